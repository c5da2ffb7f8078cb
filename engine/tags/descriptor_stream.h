// The stream TagLib writes a tag through: a descriptor whose every read and write is checked. TagLib's own
// file stream does not look at what fwrite answers, so a full disk in the middle of a save that moves the
// audio (a new ID3v2 tag, a large picture block) went unnoticed; here the first failure is kept and
// finish() tells it.
#pragma once

#include <string>
#include <tiostream.h>

namespace vlr {

class DescriptorStream : public TagLib::IOStream {
public:
    // Takes the descriptor over (closed when destroyed); name for TagLib's messages.
    DescriptorStream(int fd, std::string name, bool readOnly);
    ~DescriptorStream() override;
    DescriptorStream(const DescriptorStream&) = delete;
    DescriptorStream& operator=(const DescriptorStream&) = delete;

    TagLib::FileName name() const override { return name_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return readOnly_; }
    bool isOpen() const override { return fd_ >= 0; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return position_; }
    long length() override;
    void truncate(long length) override;

    // After a save: every write reached the file and the disk (fsync). False with the reason, e.g. "the tags
    // could not be written: No space left on device".
    bool finish(std::string& reason);

private:
    bool readAt(uint64_t offset, unsigned char* data, size_t size);
    bool writeAt(uint64_t offset, const unsigned char* data, size_t size);
    bool resize(uint64_t size);
    // Moves the bytes from `from` to the end so that they start at `to`.
    bool moveTail(uint64_t from, uint64_t to, uint64_t end);
    void fail(int error);

    int fd_;
    std::string name_;
    bool readOnly_;
    long position_ = 0;
    int error_ = 0; // the first failure's errno
};

} // namespace vlr

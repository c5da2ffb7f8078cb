// The destination file of one conversion. Nothing is created before open(); a file that is destroyed
// without close() is incomplete and is removed; every failure throws ConvertError. Small writes are gathered
// in a buffer, large ones go to the file directly, so decoded audio is copied once on its way to the disk.
#pragma once

#include "common/file_identity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morrel {

class ThrowingOutputFile {
public:
    explicit ThrowingOutputFile(std::string path)
        : path_(std::move(path))
    { }
    ~ThrowingOutputFile();
    ThrowingOutputFile(const ThrowingOutputFile&) = delete;
    ThrowingOutputFile& operator=(const ThrowingOutputFile&) = delete;

    // Creates the file, replacing a regular file of that name; a link, FIFO or device there is refused.
    void open();
    void write(const void* data, size_t size);
    // Overwrites bytes already written.
    void writeAt(uint64_t offset, const void* data, size_t size);
    // Closes the file and keeps it, complete or not; every failure throws.
    void close();
    uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }

private:
    void flush();
    void writeAll(const unsigned char* data, size_t size);
    [[noreturn]] void fail(const char* what, int error) const;
    void removeIncomplete();

    std::string path_;
    int fd_ = -1;
    std::vector<unsigned char> buffer_;
    uint64_t size_ = 0;
    vlr::FileIdentity identity_;
};

} // namespace morrel

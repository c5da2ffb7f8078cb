// An anonymous temporary file in the temporary folder (TMPDIR; TEMP on Windows) that the disc-rip reader
// appends PCM to when it runs ahead of its block pool, and the workers read back from at the offsets it
// handed over. The file has no name once created (or is deleted when closed on Windows), so nothing is
// left behind whatever becomes of the process. Only making the file differs per platform
// (spill_file_create.cpp, spill_file_create_win.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vlr {

class SpillFile {
public:
    // Null, with error set, when no file can be made in the temporary folder.
    static std::unique_ptr<SpillFile> create(std::string& error);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Writes bytes after everything appended before and gives where they start. One thread appends; a
    // failed append (a full disk) leaves the end where it was.
    bool append(const uint8_t* data, size_t bytes, uint64_t& offset, std::string& error);
    // Reads back bytes an append wrote; safe from any thread, also while another thread appends.
    bool read(uint64_t offset, uint8_t* out, size_t bytes, std::string& error) const;
    uint64_t size() const { return size_; }

private:
    explicit SpillFile(int fd)
        : fd_(fd)
    { }

    int fd_; // on Windows too: a descriptor over the handle, so pread/pwrite serve both
    uint64_t size_ = 0;
};

} // namespace vlr

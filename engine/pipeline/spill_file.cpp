// Appends and reads at explicit offsets, so the reader and the workers never share a file position.
#include "pipeline/spill_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vlr {

SpillFile::~SpillFile()
{
    ::close(fd_);
}

bool SpillFile::append(const uint8_t* data, size_t bytes, uint64_t& offset, std::string& error)
{
    const int fd = fd_;
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pwrite(fd, data + done, bytes - done, static_cast<off_t>(size_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = std::string("cannot write the temporary file: ")
                + (n < 0 ? std::strerror(errno) : "no room");
            return false;
        }
        done += static_cast<size_t>(n);
    }
    offset = size_;
    size_ += bytes;
    return true;
}

bool SpillFile::read(uint64_t offset, uint8_t* out, size_t bytes, std::string& error) const
{
    const int fd = fd_;
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, out + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = std::string("cannot read the temporary file: ")
                + (n < 0 ? std::strerror(errno) : "it ends early");
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace vlr

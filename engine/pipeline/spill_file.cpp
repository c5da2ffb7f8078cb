// Appends and reads at explicit offsets, so the reader and the workers never share a file position.
#include "pipeline/spill_file.h"

#include "common/fd_io.h"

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
    if (!writeAllAt(fd_, data, bytes, size_)) {
        error = std::string("cannot write the temporary file: ") + std::strerror(errno);
        return false;
    }
    offset = size_;
    size_ += bytes;
    return true;
}

bool SpillFile::read(uint64_t offset, uint8_t* out, size_t bytes, std::string& error) const
{
    const long long got = readAllAt(fd_, out, bytes, offset);
    if (got == static_cast<long long>(bytes))
        return true;
    error = std::string("cannot read the temporary file: ")
        + (got < 0 ? std::strerror(errno) : "it ends early");
    return false;
}

} // namespace vlr

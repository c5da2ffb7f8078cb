// POSIX: mkostemp in the temporary folder, unlinked at once, so only the descriptor keeps the file.
#include "pipeline/spill_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <system_error>
#include <unistd.h>

namespace vlr {

std::unique_ptr<SpillFile> SpillFile::create(std::string& error)
{
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return nullptr;
    }
    std::string name = (dir / "vellora-spill-XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file in " + dir.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    ::unlink(name.c_str());
    return std::unique_ptr<SpillFile>(new SpillFile(fd));
}

SpillFile::~SpillFile()
{
    ::close(static_cast<int>(handle_));
}

bool SpillFile::append(const uint8_t* data, size_t bytes, uint64_t& offset, std::string& error)
{
    const int fd = static_cast<int>(handle_);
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
    const int fd = static_cast<int>(handle_);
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

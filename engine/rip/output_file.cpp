#include "rip/output_file.h"

#include <cerrno>
#include <cstring>

namespace vlr {

namespace {
// Large enough that few writes reach the system, small enough that a full disk shows early.
constexpr size_t kStreamBuffer = 64 * 1024;
} // namespace

OutputFile::~OutputFile()
{
    if (file_)
        std::fclose(file_);
}

bool OutputFile::create(const char* path)
{
    path_ = path ? path : "";
    file_ = path ? std::fopen(path, "wb") : nullptr;
    if (!file_) {
        report("Unable to create");
        return false;
    }
    // The C library would size its own buffer by the block size and ignore a larger request.
    buffer_ = std::make_unique<char[]>(kStreamBuffer);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kStreamBuffer);
    return true;
}

bool OutputFile::write(const void* data, size_t size)
{
    if (!file_)
        return false;
    if (size == 0 || std::fwrite(data, 1, size, file_) == size)
        return true;
    report("Unable to write");
    return false;
}

bool OutputFile::close()
{
    if (!file_)
        return false;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const int flushError = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (flushed && closed)
        return true;
    if (!flushed)
        errno = flushError;
    report("Unable to write");
    return false;
}

void OutputFile::report(const char* what) const
{
    std::fprintf(stderr, "%s %s: %s\n", what, path_.c_str(), std::strerror(errno));
}

} // namespace vlr

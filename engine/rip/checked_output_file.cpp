/*
 * Wraps an output file in a checked stdio stream. create opens the file through openOutputFile,
 * records its identity and attaches a 64 KiB buffer. write appends through that buffer, and
 * rewrite flushes and then patches earlier bytes with pwrite. close either keeps a complete file
 * or reports why not. Every failure path ends in discard, which removes the path only while it
 * still holds the file this object created, and error_ keeps the first reason only.
 */
#include "rip/checked_output_file.h"

#include "common/output_file_open.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vlr {

namespace {
// Large enough that few writes reach the system, small enough that a full disk shows early.
constexpr size_t kStreamBuffer = 64 * 1024;
} // namespace

CheckedOutputFile::~CheckedOutputFile()
{
    if (file_)
        discard();
}

bool CheckedOutputFile::create(const char* path, bool overwrite)
{
    path_ = path ? path : "";
    std::string reason;
    const int fd = path ? openOutputFile(path, overwrite, reason) : -1;
    if (fd < 0)
        return fail("Unable to create", path ? reason : "no file name");
    identity_ = identityOf(fd);
    // Without a known identity, created_ stays false, and discard will never remove the path.
    created_ = identity_.known;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const int error = errno;
        ::close(fd);
        discard();
        return fail("Unable to create", std::strerror(error));
    }
    // The C library would size its own buffer by the block size and ignore a larger request.
    buffer_ = std::make_unique<char[]>(kStreamBuffer);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kStreamBuffer);
    return true;
}

bool CheckedOutputFile::write(const void* data, size_t size)
{
    if (!file_)
        return false;
    // A zero-size write succeeds without touching the stream.
    if (size == 0 || std::fwrite(data, 1, size, file_) == size)
        return true;
    return fail("Unable to write", std::strerror(errno));
}

bool CheckedOutputFile::rewrite(uint64_t offset, const void* data, size_t size)
{
    if (!file_)
        return false;
    // Buffered bytes are not yet in the file; if they were flushed after the pwrite, they could
    // cover the patched range again.
    if (std::fflush(file_) != 0)
        return fail("Unable to write", std::strerror(errno));
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // pwrite leaves the file position unchanged, so later fwrite calls still append at the
        // end.
        const ssize_t n = ::pwrite(::fileno(file_), bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("Unable to write", std::strerror(n < 0 ? errno : EIO));
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool CheckedOutputFile::close()
{
    if (!file_)
        return false;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    // Both errno values are saved at once, because the next call may overwrite them.
    const int flushError = errno;
    // Some file systems report a failed write only here.
    const bool closed = std::fclose(file_) == 0;
    const int closeError = errno;
    file_ = nullptr;
    if (flushed && closed) {
        created_ = false; // complete: the file is the caller's now
        return true;
    }
    // A failed flush is reported in preference to a close error, since it came first.
    fail("Unable to write", std::strerror(flushed ? closeError : flushError));
    discard();
    return false;
}

void CheckedOutputFile::discard()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!created_)
        return;
    created_ = false;
    // Removes the path only if it still matches the saved identity, so a file that replaced it is
    // left alone.
    removeIfSame(path_, identity_);
}

bool CheckedOutputFile::fail(const char* what, const std::string& reason)
{
    // Only the first failure is kept; later failures caused by it do not hide the original reason.
    if (error_.empty())
        error_ = std::string(what) + " " + path_ + ": " + reason;
    return false;
}

} // namespace vlr

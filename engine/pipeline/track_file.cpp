/*
 * Writes a track to disk through a POSIX descriptor and a 128 KiB buffer. open creates the file.
 * write appends, buffering small pieces and sending large ones straight through. writeAt patches
 * bytes at an offset. close flushes and closes. discard drops everything and removes the file.
 * Every failure throws std::runtime_error naming the path and the system's reason.
 */
#include "pipeline/track_file.h"

#include "common/output_file_open.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace vlr {

namespace {
constexpr size_t kBufferBytes = 128 * 1024;
} // namespace

TrackFile::~TrackFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TrackFile::open(const std::filesystem::path& path, bool overwrite)
{
    std::string error;
    fd_ = openOutputFile(path, overwrite, error);
    if (fd_ < 0)
        throw std::runtime_error(path.string() + ": " + error);
    path_ = path; // only a file this object made is ever removed
    buffer_.reserve(kBufferBytes);
    size_ = 0;
}

void TrackFile::write(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // size_ counts every byte handed to write, whether it is still buffered or already on disk.
    size_ += size;
    // The buffer is emptied first so bytes reach the file in order. For example, with 100 KiB
    // buffered, a 40 KiB write flushes those 100 KiB and then buffers the 40 KiB. A 200 KiB write
    // flushes and then goes straight out.
    if (buffer_.size() + size > kBufferBytes)
        flush();
    if (size >= kBufferBytes) {
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd_, bytes + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A write that moves zero bytes is reported as ENOSPC, so the loop cannot spin.
            if (n <= 0)
                fail("cannot write", n < 0 ? errno : ENOSPC);
            done += static_cast<size_t>(n);
        }
        return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void TrackFile::writeAt(uint64_t offset, const void* data, size_t size)
{
    // Buffered bytes go out first, so a later flush cannot land over the patched range. pwrite
    // also leaves the position used by the appends unchanged.
    flush();
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("cannot write", n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
}

void TrackFile::flush()
{
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("cannot write", n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
}

void TrackFile::close()
{
    if (fd_ < 0)
        return;
    flush();
    // fd_ is cleared before closing, so if the close fails and throws, the destructor does not
    // close the descriptor a second time. An interrupted close (EINTR) is not reported.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail("cannot close", errno);
}

void TrackFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    // path_ is set only by a successful open, so calling discard before an open removes nothing.
    if (!path_.empty())
        ::unlink(path_.string().c_str());
}

void TrackFile::fail(const char* what, int error) const
{
    throw std::runtime_error(path_.string() + ": " + what + ": " + std::strerror(error));
}

} // namespace vlr

/*
 * Writes the destination through a raw descriptor from vlr::openOutputFile. Small writes gather in
 * a one-megabyte buffer, and flush empties it before any direct or positioned write, so bytes
 * reach the file in order. close removes the file when closing the descriptor fails. The
 * destructor removes the file whenever close was not reached, matching it through
 * vlr::removeIfSame with the identity recorded at open.
 */
#include "throwing_output_file.h"

#include "convert_error.h"

#include "common/output_file_open.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morrel {

namespace {
constexpr size_t kBufferSize = 1 << 20;
}

ThrowingOutputFile::~ThrowingOutputFile()
{
    if (fd_ >= 0)
        removeIncomplete();
}

void ThrowingOutputFile::open()
{
    // Only ever a regular file, never reached through a symbolic link (see openOutputFile).
    std::string reason;
    fd_ = vlr::openOutputFile(path_, true, reason);
    if (fd_ < 0)
        throw ConvertError(path_, "cannot create: " + reason);
    identity_ = vlr::identityOf(fd_);
    buffer_.reserve(kBufferSize);
}

void ThrowingOutputFile::write(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // At half the buffer or more, whatever is buffered goes first and then the data goes directly.
    // This keeps the order, and a large block of audio is never copied into the buffer.
    if (size >= kBufferSize / 2) {
        flush();
        writeAll(bytes, size);
    } else {
        // A small write that would overflow sends the buffer first. Since such writes are under
        // half a megabyte, the buffer never grows past its reserved size.
        if (buffer_.size() + size > kBufferSize)
            flush();
        buffer_.insert(buffer_.end(), bytes, bytes + size);
    }
    size_ += size;
}

void ThrowingOutputFile::writeAt(uint64_t offset, const void* data, size_t size)
{
    if (offset + size > size_)
        throw ConvertError(path_, "internal error: rewrite past the end of the file");
    // size_ already counts buffered bytes; flushing them first makes sure pwrite rewrites bytes
    // that really are in the file.
    flush();
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // pwrite leaves the descriptor's offset where it was, so later appends carry on at the
        // end.
        const ssize_t n = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO, so the loop cannot spin forever.
        if (n <= 0)
            fail("cannot write", n < 0 ? errno : EIO);
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

void ThrowingOutputFile::close()
{
    flush();
    const int fd = fd_;
    // Cleared first so that removeIncomplete and the destructor do not close this descriptor a
    // second time.
    fd_ = -1;
    // Some file systems report a failed write only here.
    if (::close(fd) != 0) {
        const int error = errno;
        removeIncomplete();
        fail("cannot write", error);
    }
}

void ThrowingOutputFile::flush()
{
    if (buffer_.empty())
        return;
    writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void ThrowingOutputFile::writeAll(const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("cannot write", n < 0 ? errno : EIO);
        data += n;
        size -= static_cast<size_t>(n);
    }
}

[[noreturn]] void ThrowingOutputFile::fail(const char* what, int error) const
{
    throw ConvertError(path_, std::string(what) + ": " + std::strerror(error));
}

void ThrowingOutputFile::removeIncomplete()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Only the regular file this conversion created goes: never a device such as /dev/null, never
    // a file that replaced ours in the meantime.
    vlr::removeIfSame(path_, identity_);
}

} // namespace morrel

/*
 * Whole reads and writes on a descriptor. Each loop splits a large request into chunks below 1
 * GiB, retries calls interrupted by a signal, and continues after short counts until every byte is
 * done. Both writers share writeLoop; the positioned one uses the bytes done so far so that each
 * pwrite lands at offset + done.
 */
#include "common/fd_io.h"

#include <cerrno>
#include <unistd.h>

namespace vlr {

namespace {

// Chunks below 1 GiB: what Windows' ReadFile and WriteFile take in one call.
constexpr size_t kMostPerCall = size_t(1) << 30;

// call gets the position in the buffer, the chunk length and the bytes done so far, and returns
// what write or pwrite returned.
template<typename Call> bool writeLoop(const void* data, size_t size, Call call)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const size_t want = size - done < kMostPerCall ? size - done : kMostPerCall;
        const auto n = call(bytes + done, want, done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes no bytes would loop forever, so it fails with errno set to
            // ENOSPC.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool writeAll(int fd, const void* data, size_t size)
{
    return writeLoop(
        data, size, [fd](const unsigned char* at, size_t n, size_t) { return ::write(fd, at, n); });
}

bool writeAllAt(int fd, const void* data, size_t size, uint64_t offset)
{
    return writeLoop(data, size, [fd, offset](const unsigned char* at, size_t n, size_t done) {
        return ::pwrite(fd, at, n, static_cast<off_t>(offset + done));
    });
}

long long readAllAt(int fd, void* data, size_t size, uint64_t offset)
{
    auto* bytes = static_cast<unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const size_t want = size - done < kMostPerCall ? size - done : kMostPerCall;
        const ssize_t n = ::pread(fd, bytes + done, want, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // pread returns 0 only at end of file: the short count is returned, not an error. For
        // example, asking 100 bytes with 40 left returns 40.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long long>(done);
}

} // namespace vlr

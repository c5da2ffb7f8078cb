/*
 * Implements the POSIX calls that the Windows build declares, using the C runtime and Win32. pread
 * and pwrite pass their offset in an OVERLAPPED to ReadFile/WriteFile on the descriptor's OS
 * handle, then put the descriptor's position back. fsync maps to _commit, and sigaction wraps
 * signal(); failures return -1 with errno set.
 */
#include <windows.h>

#include <cerrno>
#include <cstdio>

extern "C" {

ssize_t pread(int fd, void* data, size_t size, off_t offset)
{
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    OVERLAPPED at {};
    const auto where = static_cast<unsigned long long>(offset);
    // Splits the 64-bit offset into two DWORD halves: for example, offset 0x100000200 gives Offset
    // 0x200 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    // On a synchronous handle the read moves the file position, so the position is saved here and
    // restored afterwards; a negative answer means there is nothing to restore.
    const long long position = _lseeki64(fd, 0, SEEK_CUR);
    DWORD read = 0;
    // Each call is capped at 2^30 bytes so the count fits a DWORD; a larger request comes back
    // short, as a POSIX read may.
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    const bool ok = ReadFile(file, data, chunk, &read, &at);
    // The error is taken before _lseeki64 runs, because that call can replace the thread's last
    // error.
    const DWORD failure = ok ? 0 : GetLastError();
    if (position >= 0)
        _lseeki64(fd, position, SEEK_SET);
    // A read at or past the end fails with ERROR_HANDLE_EOF; it returns 0 bytes, as POSIX pread
    // does at end of file.
    if (!ok && failure != ERROR_HANDLE_EOF) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(read);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    OVERLAPPED at {};
    const auto where = static_cast<unsigned long long>(offset);
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    // A synchronous handle's position follows the write; the descriptor's own writes expect it unmoved.
    const long long position = _lseeki64(fd, 0, SEEK_CUR);
    DWORD written = 0;
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    const bool ok = WriteFile(file, data, chunk, &written, &at);
    const DWORD failure = ok ? 0 : GetLastError();
    if (position >= 0)
        _lseeki64(fd, position, SEEK_SET);
    if (!ok) {
        // A full disk is reported as ENOSPC so that callers can tell it apart from other I/O
        // errors.
        errno = failure == ERROR_DISK_FULL ? ENOSPC : EIO;
        return -1;
    }
    return static_cast<ssize_t>(written);
}

int fsync(int fd)
{
    return _commit(fd);
}

int sigemptyset(sigset_t* set)
{
    *set = 0;
    return 0;
}

int sigaction(int number, const struct sigaction* action, struct sigaction* old)
{
    // signal() answers the handler it replaces; SIG_ERR stays an error.
    void (*previous)(int) = action ? std::signal(number, action->sa_handler) : std::signal(number, SIG_DFL);
    if (previous == SIG_ERR)
        return -1;
    // With no new action this is only a query: SIG_DFL was installed briefly and the previous
    // handler goes back.
    if (!action)
        std::signal(number, previous);
    if (old)
        *old = { previous, 0, 0 };
    return 0;
}

} // extern "C"

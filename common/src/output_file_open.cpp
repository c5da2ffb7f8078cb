#include "common/output_file_open.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlr {

namespace {

// Why the open failed, looking at what is there when errno alone would be vague.
std::string openFailure(const std::filesystem::path& path, int error)
{
    struct stat st { };
    const bool present = ::lstat(path.c_str(), &st) == 0;
    // O_NOFOLLOW answers ELOOP, O_EXCL EEXIST, for a link; a FIFO without a reader answers ENXIO.
    if (present && (!S_ISREG(st.st_mode) || error == ELOOP))
        return notRegularFileReason(st.st_mode);
    if (present && error == EEXIST)
        return "exists";
    return std::strerror(error);
}

} // namespace

int openOutputFile(const std::filesystem::path& path, bool overwrite, std::string& error)
{
    error.clear();
    if (path.empty()) {
        error = "no file name";
        return -1;
    }
    // No O_TRUNC here: nothing is truncated before fstat has shown a regular file.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!overwrite)
        flags |= O_EXCL;
    int fd = -1;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = openFailure(path, errno);
        return -1;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegularFileReason(st.st_mode);
        ::close(fd);
        return -1;
    }
    // Writes to a regular file never wait on O_NONBLOCK, but later users of the descriptor should
    // not have to think about it.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0
        || (st.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

const char* notRegularFileReason(mode_t mode)
{
    if (S_ISLNK(mode))
        return "is a symbolic link (not written through)";
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISFIFO(mode))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

} // namespace vlr

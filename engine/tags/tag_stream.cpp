#include "tags/tag_stream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlr {

std::unique_ptr<DescriptorStream> openTagStream(
    const std::filesystem::path& file, bool forUpdate, std::string& error)
{
    const std::string name = file.string();
    // O_NOFOLLOW refuses a link at the last component; O_NONBLOCK keeps a FIFO from blocking the open.
    const int fd
        = ::open(name.c_str(), (forUpdate ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        error = name
            + (e == ELOOP ? ": is a symbolic link; tags are not written through links"
                          : std::string(": ") + std::strerror(e));
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = name + ": not a regular file";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<DescriptorStream>(fd, name, !forUpdate); // closes it when destroyed
}

} // namespace vlr

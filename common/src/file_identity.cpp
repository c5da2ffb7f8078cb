/*
 * On POSIX, a file is named by the device and inode that fstat reports. removeIfSame looks at the
 * name with lstat, so a link at the path is neither followed nor matched, and it unlinks only a
 * regular file whose device and inode match the created one.
 */
#include "common/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vlr {

FileIdentity identityOf(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return {};
    return { static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), S_ISREG(st.st_mode), true };
}

void removeIfSame(const std::filesystem::path& path, const FileIdentity& created)
{
    struct stat st { };
    if (created.known && created.regular && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<uint64_t>(st.st_dev) == created.device
        && static_cast<uint64_t>(st.st_ino) == created.file)
        ::unlink(path.c_str());
}

} // namespace vlr

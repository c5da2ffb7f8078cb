// POSIX: flock holds a partial; renameat2 (RENAME_NOREPLACE), else link(), places a file without replacing.
#include "output_file_system.h"

#include "common/file_identity.h"
#include "common/output_file_open.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlr::outputfs {

namespace {

void syncFolderOf(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the new name survives a power cut; a file system that cannot sync folders is fine
        ::close(fd);
    }
}

// rename() that never replaces: EEXIST when something is at `to`.
int renameNoReplace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
#endif
    // A file system without the flag: a hard link cannot replace either.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno == EEXIST)
        return -1;
    // No hard links either (FAT): check, then rename; the gap is the file system's.
    struct stat st { };
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

} // namespace

bool refusedAt(const std::filesystem::path& path, bool& exists, std::string& reason)
{
    struct stat st { };
    exists = ::lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) { // a name too long, a file where a folder should be: said at once
        reason = std::strerror(errno);
        return true;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        reason = notRegularFileReason(st.st_mode);
        return true;
    }
    return false;
}

int createHeld(const std::filesystem::path& partial, bool& exists, std::string& reason)
{
    const int fd = openOutputFile(partial, false, reason);
    exists = fd < 0 && reason == "exists";
    if (fd < 0)
        return -1;
    // Taken at once: a writer that scans in the gap takes an unheld partial for a dead one's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        reason = "is being written by another rip";
        const FileIdentity mine = identityOf(fd);
        ::close(fd);
        removeIfSame(partial, mine);
        return -1;
    }
    return fd;
}

void copyPermissions(int fd, const std::filesystem::path& earlier)
{
    struct stat st { };
    if (::lstat(earlier.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
}

bool heldElsewhere(const std::filesystem::path& partial)
{
    const int fd = ::open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st { };
    bool live = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            live = errno == EWOULDBLOCK;
        else
            removeIfSame(partial, identityOf(fd)); // nobody holds it: its writer is gone
    }
    ::close(fd); // releases the lock taken to remove it
    return live;
}

void releaseForRewrite(int&)
{ }

bool renameOver(int& fd, const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
    std::string& reason)
{
    const int result
        = replace ? ::rename(from.c_str(), to.c_str()) : renameNoReplace(from.c_str(), to.c_str());
    const int error = errno;
    if (fd >= 0) {
        ::close(fd); // after the rename, so the partial is held until it has its name
        fd = -1;
    }
    if (result != 0) {
        reason = error == EEXIST ? "exists" : std::strerror(error);
        return false;
    }
    syncFolderOf(to);
    return true;
}

} // namespace vlr::outputfs

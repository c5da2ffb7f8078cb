#include "common/replace_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlr {

namespace {

bool writeAll(int fd, std::string_view text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool replaceFileWhole(const std::filesystem::path& target, std::string_view text, std::string& error)
{
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    // A name of its own per writer (mkstemp creates it exclusively), hidden from directory listings.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
#ifndef _WIN32
    ::fchmod(fd, 0644); // an ordinary file, as one copied in by hand (mkstemp makes it 0600)
#endif
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "writing " + temp + " failed: " + std::strerror(written ? errno : writeErrno);
        ::unlink(temp.c_str());
        return false;
    }
    // std::filesystem replaces an existing entry on every system (rename(2) here, MoveFileEx on Windows).
    std::error_code renamed;
    std::filesystem::rename(temp, target, renamed);
    if (renamed) {
        error = "cannot rename to " + target.string() + ": " + renamed.message();
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace vlr

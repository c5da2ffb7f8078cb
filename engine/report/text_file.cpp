/*
 * Writes a whole string to a new file opened through openOutputFile, carrying on after short
 * writes and interrupted calls. When a write or the close fails, it removes the file so no partial
 * text stays behind, and it puts the reason in error, prefixed with the path.
 */
#include "report/text_file.h"

#include "common/output_file_open.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vlr::report {

bool writeTextFile(
    const std::filesystem::path& path, const std::string& text, bool overwrite, std::string& error)
{
    std::string why;
    const int fd = openOutputFile(path, overwrite, why);
    if (fd < 0) {
        error = path.string() + ": " + why;
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked; the loop goes on from done until every byte is
        // written.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in as the reason.
            error = path.string() + ": " + std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            std::error_code ignored;
            std::filesystem::remove(path, ignored); // a cut log would mislead
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // A close can report a failure of earlier writes, so it is handled like a failed write: the
    // file is removed.
    if (::close(fd) != 0) {
        error = path.string() + ": " + std::strerror(errno);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return false;
    }
    return true;
}

} // namespace vlr::report

#include "file_checks.h"

#include "convert_error.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace morrel {

void requireRegularSource(const std::string& source)
{
    struct stat st { };
    if (::stat(source.c_str(), &st) != 0)
        throw ConvertError(source, std::string("cannot open: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw ConvertError(source, "not a regular file");
}

void refuseSameFile(const std::string& source, const std::string& destination)
{
    struct stat in { };
    struct stat out { };
    if (source == destination)
        throw ConvertError(destination, "the destination is the source file itself");
    if (::stat(source.c_str(), &in) != 0 || ::stat(destination.c_str(), &out) != 0)
        return;
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw ConvertError(destination, "the destination is the source file itself");
}

} // namespace morrel

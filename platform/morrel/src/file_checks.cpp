#include "file_checks.h"

#include "convert_error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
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
    if (source == destination)
        throw ConvertError(destination, "the destination is the source file itself");
    // Device and inode where there are some; Windows has no inode in stat, and the library compares the
    // volume and file index there. A name that does not exist is no file yet.
    std::error_code error;
    if (std::filesystem::equivalent(source, destination, error))
        throw ConvertError(destination, "the destination is the source file itself");
}

} // namespace morrel

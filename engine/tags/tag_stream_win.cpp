// Windows: the file is opened by its wide name, after the attributes have shown a plain file that is no
// reparse point (symbolic link or junction).
#include "tags/tag_stream.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace vlr {

std::unique_ptr<DescriptorStream> openTagStream(
    const std::filesystem::path& file, bool forUpdate, std::string& error)
{
    const std::u8string utf8 = file.u8string();
    const std::string name(utf8.begin(), utf8.end());
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = name + ": no such file";
        return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        error = name + ": is a symbolic link; tags are not written through links";
        return nullptr;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        error = name + ": not a regular file";
        return nullptr;
    }
    const int fd = _wopen(file.c_str(), (forUpdate ? _O_RDWR : _O_RDONLY) | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        error = name + ": cannot be opened for " + (forUpdate ? "writing: " : "reading: ")
            + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<DescriptorStream>(fd, name, !forUpdate); // closes it when destroyed
}

} // namespace vlr

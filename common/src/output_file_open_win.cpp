// Windows: the same promises as the POSIX opener, in Win32 terms. A reparse point (symbolic link or
// junction) is opened as itself and refused; a device or pipe name is refused by its handle's type.
#include "common/output_file_open.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace vlr {

namespace {

std::string systemMessage(DWORD code)
{
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : message;
}

// What stands at path when it is not a plain file, judged by its attributes (links not followed).
const char* kindAt(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "is a symbolic link (not written through)";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "is a folder";
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return "is a device, not a regular file";
    return nullptr;
}

} // namespace

int openOutputFile(const std::filesystem::path& path, bool overwrite, std::string& error)
{
    error.clear();
    if (path.empty()) {
        error = "no file name";
        return -1;
    }
    if (const char* kind = kindAt(path)) {
        error = kind;
        return -1;
    }
    // No truncation at open: nothing is cut before the handle has shown a plain file.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
        overwrite ? OPEN_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (const char* kind = kindAt(path))
            error = kind;
        else if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            error = "exists";
        else
            error = systemMessage(code);
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    const bool plain = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info)
        && !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    if (!plain) {
        error = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            ? "is a symbolic link (not written through)"
            : "is not a regular file";
        CloseHandle(file);
        return -1;
    }
    if ((info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) && !SetEndOfFile(file)) {
        error = systemMessage(GetLastError());
        CloseHandle(file);
        return -1;
    }
    // Binary, so that no byte is translated on the way out.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        error = std::strerror(errno);
        CloseHandle(file);
        return -1;
    }
    return fd;
}

} // namespace vlr

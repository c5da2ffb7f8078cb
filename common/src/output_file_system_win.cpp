// Windows: a partial is held by its open handle, which shares reading only, so a second writer's attempt
// to open it for deleting fails with a sharing violation; MoveFileExW places the finished file.
#include "output_file_system.h"

#include "common/output_file_open.h"

#include <windows.h>

#include <io.h>
#include <string>

namespace vlr::outputfs {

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

} // namespace

bool refusedAt(const std::filesystem::path& path, bool& exists, std::string& reason)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists)
        return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        reason = "is a symbolic link (not written through)";
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        reason = "is a folder";
    else if (attributes & FILE_ATTRIBUTE_DEVICE)
        reason = "is a device, not a regular file";
    return !reason.empty();
}

int createHeld(const std::filesystem::path& partial, bool& exists, std::string& reason)
{
    // The opener creates it new (CREATE_NEW), sharing reading only: that share mode is the hold.
    const int fd = openOutputFile(partial, false, reason);
    exists = fd < 0 && reason == "exists";
    return fd;
}

void copyPermissions(int, const std::filesystem::path&)
{ }

bool heldElsewhere(const std::filesystem::path& partial)
{
    const HANDLE handle = CreateFileW(partial.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool plain = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)
        && !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (plain) { // nobody has it open: its writer is gone
        FILE_DISPOSITION_INFO disposition { TRUE };
        SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(handle);
    return false;
}

void releaseForRewrite(int& fd)
{
    if (fd >= 0) {
        _close(fd);
        fd = -1;
    }
}

bool renameOver(int& fd, const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
    std::string& reason)
{
    releaseForRewrite(fd); // a file cannot be moved while its own handle denies deleting
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(from.c_str(), to.c_str(), flags))
        return true;
    const DWORD code = GetLastError();
    reason = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? "exists" : systemMessage(code);
    return false;
}

} // namespace vlr::outputfs

// Windows: the volume serial number and file index name a file; removal goes through a handle opened on
// the name itself (a reparse point is not followed), so the file checked is the file removed.
#include "common/file_identity.h"

#include <windows.h>

#include <io.h>

namespace vlr {

namespace {

FileIdentity identityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return {};
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK
        && !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    return { info.dwVolumeSerialNumber,
        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, regular, true };
}

} // namespace

FileIdentity identityOf(int fd)
{
    return identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

void removeIfSame(const std::filesystem::path& path, const FileIdentity& created)
{
    if (!created.known || !created.regular)
        return;
    const HANDLE handle = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    const FileIdentity now = identityOfHandle(handle);
    if (now.known && now.regular && now.device == created.device && now.file == created.file) {
        FILE_DISPOSITION_INFO disposition { TRUE };
        SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(handle);
}

} // namespace vlr

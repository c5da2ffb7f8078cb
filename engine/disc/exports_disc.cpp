// Exports: drives and tables of contents.
#include "vlr_dll.h"

#include "disc/drive_access.h"
#include "disc/drive_control.h"
#include "disc/drive_identity.h"
#include "disc/toc_reader.h"
#include "frame/export_guard.h"
#include "vlr_drive.h"

#include <algorithm>
#include <string>

extern "C" {

// Creates a reader instance only to enumerate, writes the drive letters into letters and returns
// their count. It returns 0 for a null buffer or when the instance cannot be created or
// initialised.
VLR_API int32_t VLRCALL VLRDLL_GetCDROMs(char* letters)
{
    if (!letters)
        return 0;
    return vlr::guarded(0, [&] {
        I_TAVIKROM* object = nullptr;
        if (!TVK_CreateInstance(&object) || !object)
            return 0;
        const int32_t count = object->Init() ? object->EnumCDROMs(reinterpret_cast<uint8_t*>(letters)) : 0;
        TVK_DeleteInstance(object);
        return count;
    });
}

// Returns the letter the image is mounted under, or 0 with the reason written into why.
VLR_API int32_t VLRCALL VLRDLL_OpenDiscImage(const char* path, char* why, int32_t size)
{
    return vlr::guarded(0, [&] { return TVK_MountImage(path, why, size); });
}

VLR_API int32_t VLRCALL VLRDLL_GetDriveModel(DriveLetter drive, char* text, int32_t size)
{
    if (!text || size <= 0)
        return 0;
    // The text is emptied first, so every failure after the argument checks leaves an empty
    // string.
    return vlr::guarded(0, [&] {
        text[0] = 0;
        const auto identity = vlr::identifyDrive(drive);
        if (!identity)
            return 0;
        const std::string name = identity->text();
        // The copy is cut to size-1 bytes and always terminated: size 8 turns "ACME DRIVE 1.0"
        // into "ACME DR".
        const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
        name.copy(text, n);
        text[n] = 0;
        return 1;
    });
}

VLR_API int32_t VLRCALL VLRDLL_EjectDisc(DriveLetter drive)
{
    return vlr::guarded(0, [&] { return vlr::ejectDisc(drive) ? 1 : 0; });
}

VLR_API int32_t VLRCALL VLRDLL_SetDriveSpeed(DriveLetter drive, int32_t speed)
{
    return vlr::guarded(0, [&] { return vlr::setDriveSpeed(drive, speed) ? 1 : 0; });
}

VLR_API DiscToc* VLRCALL VLRDLL_GetTOC(DriveLetter drive)
{
    // Ownership passes to the caller, who frees the table with VLRDLL_FreeTOC.
    return vlr::guarded<DiscToc*>(nullptr, [&] { return vlr::readToc(drive).release(); });
}

VLR_API void VLRCALL VLRDLL_FreeTOC(DiscToc* toc)
{
    vlr::FreeDiscToc(toc);
}

VLR_API uint32_t VLRCALL VLRDLL_TOC_GetFirstTrack(DiscToc* toc)
{
    return vlr::firstTrack(toc);
}

VLR_API uint32_t VLRCALL VLRDLL_TOC_GetLastTrack(DiscToc* toc)
{
    return vlr::lastTrack(toc);
}

VLR_API int32_t VLRCALL VLRDLL_TOC_GetTrackInfo(DiscToc* toc, uint32_t track, TrackInfo* out)
{
    if (!out)
        return 0;
    return vlr::trackInfo(toc, track, *out) ? 1 : 0;
}

// 1 only when the drive's table of contents reads and lists an audio track. The table is freed on
// return.
VLR_API int32_t VLRCALL IsAudioCD(DriveLetter drive)
{
    return vlr::guarded(0, [&] {
        auto toc = vlr::readToc(drive);
        return toc && vlr::hasAudioTrack(toc.get()) ? 1 : 0;
    });
}

} // extern "C"

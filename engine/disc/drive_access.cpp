/*
 * Wraps the CD reader component. OpenDrive creates, initialises and opens a drive, deleting the
 * object on any failure, and CloseDrive undoes that. ReadDiscToc copies the table of contents into
 * a heap DiscToc that FreeDiscToc releases. readToc joins these through handles, so the drive
 * closes once the table is copied.
 */
#include "disc/drive_access.h"

#include <cstring>
#include <new>

namespace vlr {

I_TAVIKROM* OpenDrive(DriveLetter drive)
{
    I_TAVIKROM* object = nullptr;
    if (!TVK_CreateInstance(&object) || !object)
        return nullptr;
    if (!object->Init() || !object->OpenCDROM(drive)) {
        TVK_DeleteInstance(object);
        return nullptr;
    }
    return object;
}

void CloseDrive(I_TAVIKROM* drive)
{
    if (!drive)
        return;
    drive->CloseCDROM();
    TVK_DeleteInstance(drive);
}

DiscToc* ReadDiscToc(I_TAVIKROM* drive)
{
    uint8_t buffer[VLR_TOC_SIZE];
    if (!drive || !drive->ReadTOC(buffer, VLR_TOC_SIZE, 0))
        return nullptr;
    // With nothrow new, running out of memory returns null, just as a failed read does.
    auto* toc = new (std::nothrow) DiscToc;
    if (toc)
        std::memcpy(toc->bytes, buffer, VLR_TOC_SIZE);
    return toc;
}

void FreeDiscToc(DiscToc* toc)
{
    delete toc;
}

TocHandle readToc(DriveLetter drive)
{
    DriveHandle handle(OpenDrive(drive));
    if (!handle)
        return nullptr;
    return TocHandle(ReadDiscToc(handle.get()));
}

} // namespace vlr

// Opening a drive through the CD reader component and reading its table of contents.
#pragma once

#include "tavik.h"
#include "vlr_dll.h"

#include <memory>

namespace vlr {

// Create, Init, OpenCDROM: the object when all three succeed, else null (nothing leaks).
I_TAVIKROM* OpenDrive(DriveLetter drive);
// CloseCDROM, then delete. Null is ignored.
void CloseDrive(I_TAVIKROM* drive);
// A copy of the drive's table of contents from the engine's allocator, or null.
DiscToc* ReadDiscToc(I_TAVIKROM* drive);
// Releases a table from ReadDiscToc. Null is ignored.
void FreeDiscToc(DiscToc* toc);

struct DriveCloser {
    void operator()(I_TAVIKROM* drive) const { CloseDrive(drive); }
};
struct TocDeleter {
    void operator()(DiscToc* toc) const { FreeDiscToc(toc); }
};
using DriveHandle = std::unique_ptr<I_TAVIKROM, DriveCloser>;
using TocHandle = std::unique_ptr<DiscToc, TocDeleter>;

// The table of contents of the disc in a drive, or null (no drive, no disc).
TocHandle readToc(DriveLetter drive);

} // namespace vlr

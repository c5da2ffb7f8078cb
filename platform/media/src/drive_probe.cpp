/*
 * Lists the CD drives through the tavik component and checks each for a readable disc by reading
 * its table of contents. One instance enumerates up to 26 drive letters; a fresh instance per
 * drive opens it, reads the TOC and closes it. A drive that cannot be opened is reported empty; a
 * failed lister yields an empty list.
 */
#include "drive_probe.h"

#include "tavik.h"

namespace media {

std::vector<std::pair<char, bool>> probeDrives()
{
    std::vector<std::pair<char, bool>> drives;
    I_TAVIKROM* lister = nullptr;
    if (!TVK_CreateInstance(&lister) || !lister)
        return drives;
    uint8_t letters[26] = {};
    const int32_t count = lister->Init() ? lister->EnumCDROMs(letters) : 0;
    TVK_DeleteInstance(lister);
    for (int32_t i = 0; i < count; ++i) {
        I_TAVIKROM* drive = nullptr;
        bool present = false;
        if (TVK_CreateInstance(&drive) && drive) {
            uint8_t toc[TVK_TOC_SIZE];
            if (drive->Init() && drive->OpenCDROM(letters[i])) {
                present = drive->ReadTOC(toc, TVK_TOC_SIZE, 0) != 0;
                drive->CloseCDROM();
            }
            TVK_DeleteInstance(drive);
        }
        drives.emplace_back(static_cast<char>(letters[i]), present);
    }
    return drives;
}

} // namespace media

/*
 * Plain reads through the drive object in batches; when a batch fails, its sectors are read one by
 * one to learn which failed.
 */
#include "verify/sector_reader.h"

#include <cstring>

namespace vlr::verify {

void DriveSectorReader::read(uint32_t lba, size_t count, uint8_t* out, bool* ok)
{
    // 100 sectors go as 32, 32, 32 and 4.
    constexpr size_t kBatch = 32;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kBatch, count - done);
        uint8_t* dest = out + done * VLR_SECTOR_SIZE;
        // Only a return of 1 counts as success.
        if (drive_.ReadSectors(lba + static_cast<uint32_t>(done), static_cast<int32_t>(n), dest) == 1) {
            std::fill(ok + done, ok + done + n, true);
        } else {
            // Something failed: sector by sector to learn which.
            for (size_t i = 0; i < n; ++i)
                ok[done + i]
                    = drive_.ReadSectors(lba + static_cast<uint32_t>(done + i), 1, dest + i * VLR_SECTOR_SIZE)
                    == 1;
        }
        done += n;
    }
}

} // namespace vlr::verify

// Which drive letter names which disc: VELLORA_DRIVES when set, else the drives libcdio finds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavik {

struct DriveEntry {
    char letter = 0;
    std::string path; // device node or image sheet
    bool image = false;
    // Test seams at the drive edge: sectors in these [first, last] ranges fail to read ...
    std::vector<std::pair<uint32_t, uint32_t>> badSectors;
    // ... or read without an error but wrong the first times, right later (a marginal disc).
    std::vector<std::pair<uint32_t, uint32_t>> flakySectors;
};

// Parses "D=/path/disc.cue;E=/dev/sr0" (an empty text means no drive). Entries with a bad
// letter are skipped with a diagnostic. "?bad=100-120,300" after a path marks unreadable sectors,
// "?flaky=400-410" sectors that read wrong at first; both together as "?bad=5&flaky=7-9".
std::vector<DriveEntry> parseDriveSpec(const std::string& spec);

// The drives of this machine, letters from 'D' on, then the images opened as drives.
std::vector<DriveEntry> currentDrives();

// Opens a .cue or .toc sheet as one more drive for the rest of the process; the letter is taken
// from 'Z' down among those no drive uses (the same letter again for the same sheet). 0 with the
// reason when the sheet cannot be read as a disc or no letter is free.
char mountImage(const std::string& path, std::string& error);

} // namespace tavik

// Repairing an image rip from the CUETools database's parity. The disc's audio area is read twice: once
// for its syndromes and CTDB checksum, once more to write the repaired copy. Between them the database's
// entry for the disc (same table of contents, with parity) gives its syndrome file; the words it locates
// as damaged are corrected, and the copy is kept only when its CTDB checksum then equals the entry's.
// The originals are never written: the repaired audio goes to a WAVE file of its own with a cue sheet
// beside it, and a file already at either name is replaced only when asked to.
#pragma once

#include "disc/drive_access.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vlr::verify {

struct CtdbRepairRequest {
    DriveLetter drive = 0;
    std::string ctdbUrl; // the database's base address; empty: refused
    std::filesystem::path wave; // the repaired audio (the audio area, 44.1 kHz 16-bit stereo)
    std::filesystem::path sheet; // its cue sheet; names the wave by its file name
    bool overwrite = false;
    std::function<bool(uint32_t percent)> progress; // false cancels
};

struct CtdbChangedSample {
    uint32_t track = 0; // its number on the disc
    uint64_t sample = 0; // in the track, from its INDEX 01
    int channel = 0; // 0 left, 1 right
    int16_t before = 0, after = 0;
};

struct CtdbRepairResult {
    enum class Status {
        Repaired, // the copy is written and matches the database
        Accurate, // nothing to repair: the image matches an entry already
        NotRepairable, // no entry with parity, or damage beyond it; nothing written
        Failed, // the image could not be read, the database not asked, a file not written
        Cancelled,
    };
    Status status = Status::Failed;
    std::string message; // why, for every status but Repaired and Accurate
    std::string entryId;
    uint32_t confidence = 0;
    uint32_t npar = 0;
    std::vector<CtdbChangedSample> changes; // in disc order
};

CtdbRepairResult repairFromCtdb(const CtdbRepairRequest& request);

} // namespace vlr::verify

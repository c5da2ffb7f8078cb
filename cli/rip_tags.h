// rip: the disc's metadata (looked up once before the rip) for the files' names and tags.
#pragma once

#include "common/name_template.h"
#include "vlr_dll.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace cli {

class RipMetadata {
public:
    // Looks the disc up: every source in order, or only the local store and CD-Text when offline.
    // Notices and the source that answered go to stderr. release: 1 for the first candidate.
    RipMetadata(char drive, bool offline, int release);
    ~RipMetadata();
    RipMetadata(const RipMetadata&) = delete;
    RipMetadata& operator=(const RipMetadata&) = delete;

    // False (reason on stderr) when --release names a candidate that was not found.
    bool usable() const { return usable_; }
    // The chosen record; null when no source knows the disc.
    VLR_DISC* disc() const { return disc_; }
    vlr::NameFields nameFields(uint32_t track);
    // Writes the track's tags into its complete file, keeping the ReplayGain already there; nothing when no
    // source knows the disc. Track 0 (hidden audio) gets the album's fields. Callable from several
    // threads. False with the reason on stderr.
    bool tag(uint32_t track, const std::string& path, uint32_t flags);

private:
    std::mutex mutex_; // the record hands out texts it owns: one caller at a time
    VLR_LOOKUP* lookup_ = nullptr;
    VLR_DISC* disc_ = nullptr; // the chosen candidate of lookup_; null when no source knows the disc
    bool usable_ = true;
};

} // namespace cli

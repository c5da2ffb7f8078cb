// One interface for every source of disc metadata; one class per source.
#pragma once

#include "meta/disc_metadata.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vlr::meta {

// The disc a lookup is about: its table of contents and the drive it sits in.
struct DiscQuery {
    struct Track {
        int number = 0;
        uint32_t offset = 0; // start (INDEX 01) as LBA, the 150-sector lead-in included
        bool data = false;
    };
    char drive = 0; // 0: no drive (then only the table is known)
    std::vector<Track> tracks; // in disc order
    uint32_t leadout = 0; // LBA of the lead-out, the lead-in included

    bool valid() const; // 1..99 tracks, offsets rising, lead-out after the last
    int trackCount() const { return static_cast<int>(tracks.size()); }
    // The table the MusicBrainz disc id is made of: an enhanced CD's data session left out (its
    // lead-out 11400 sectors before the data track), a data track first kept in.
    struct AudioSession {
        int first = 0, last = 0;
        std::vector<uint32_t> offsets; // first..last
        uint32_t leadout = 0;
    };
    AudioSession audioSession() const;
};

// The table of contents of the disc in that drive; false (with the reason) when there is none.
bool discQueryFor(char drive, DiscQuery& query, std::string& error);

struct LookupResult {
    std::vector<DiscMetadata> candidates; // empty: nothing found
    std::string notice; // one line for the user when the source was skipped or failed; else empty
    bool failed = false; // the source could not answer (network, broken reply), as against "not found"
};

class MetadataProvider {
public:
    virtual ~MetadataProvider() = default;
    virtual Source source() const = 0;
    // Runs on the caller's thread; returns early (with what it has) once cancel is set.
    virtual LookupResult lookup(const DiscQuery& disc, const std::atomic<bool>& cancel) = 0;
};

} // namespace vlr::meta

#include "rip_tags.h"

#include "quiet.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace cli {

namespace {

struct TagsFree {
    void operator()(VLR_TAGS* t) const { VLRDLL_Tags_Free(t); }
};
using Tags = std::unique_ptr<VLR_TAGS, TagsFree>;

// Track 0 has no entry of its own in any source: it is named and tagged as what it is.
const char* const kHiddenTitle = "Hidden audio";
// Fields of track 1 that do not belong to the audio before it.
const char* const kTrackOwnFields[] = { "track", "isrc", "musicbrainz_recordingid", "musicbrainz_trackid" };

const char* const kGainFields[]
    = { "replaygain_track_gain", "replaygain_track_peak", "replaygain_album_gain", "replaygain_album_peak" };

} // namespace

RipMetadata::RipMetadata(char drive, bool offline, int release)
{
    const std::vector<int> sources
        = offline ? std::vector<int> { VLR_META_LOCAL, VLR_META_CDTEXT } : std::vector<int> { VLR_META_ALL };
    for (const int source : sources) {
        if (lookup_)
            VLRDLL_Meta_Free(lookup_);
        lookup_ = VLRDLL_Meta_Lookup(drive, source, nullptr, nullptr);
        if (lookup_ && VLRDLL_Meta_Wait(lookup_) > 0)
            break;
    }
    const int count = lookup_ ? VLRDLL_Meta_Count(lookup_) : 0;
    if (lookup_ && !quiet())
        if (const char* notices = VLRDLL_Meta_Notices(lookup_); notices && *notices)
            std::fprintf(stderr, "%s", notices);
    if (count > 0 && release > count) {
        std::fprintf(stderr, "vellora-cli: --release %d: only %d found\n", release, count);
        usable_ = false;
    }
    disc_ = count > 0 ? VLRDLL_Meta_Candidate(lookup_, std::min(release, count) - 1) : nullptr;
    // Which source named the files is a notice, not an error: --quiet leaves it out.
    if (disc_ && !quiet()) {
        // Each answer lives in the record's one buffer until the next call: copied before the next.
        auto field = [this](const char* name) {
            const char* value = VLRDLL_Disc_Get(disc_, name);
            return std::string(value ? value : "");
        };
        const std::string source = field("source");
        const std::string artist = field("albumartist");
        const std::string album = field("album");
        std::fprintf(
            stderr, "vellora-cli: tags from %s: %s / %s\n", source.c_str(), artist.c_str(), album.c_str());
    } else if (!disc_ && !quiet()) {
        // Nothing to tell beyond the number the name carries already: the files stay as the rip wrote them.
        std::fprintf(stderr, "vellora-cli: the disc is not known%s; the files are not tagged\n",
            offline ? " offline" : "");
    }
}

RipMetadata::~RipMetadata()
{
    if (lookup_)
        VLRDLL_Meta_Free(lookup_);
}

vlr::NameFields RipMetadata::nameFields(uint32_t track)
{
    const std::lock_guard lock(mutex_);
    vlr::NameFields f;
    f.track = static_cast<int>(track);
    if (track == 0)
        f.title = kHiddenTitle;
    if (!disc_)
        return f;
    f.artist = VLRDLL_Disc_Get(disc_, "albumartist");
    f.album = VLRDLL_Disc_Get(disc_, "album");
    f.year = VLRDLL_Disc_Get(disc_, "year");
    if (f.year == "0")
        f.year.clear();
    for (int i = 0; i < VLRDLL_Disc_TrackCount(disc_); ++i)
        if (std::string(VLRDLL_Disc_GetTrack(disc_, i, "number")) == std::to_string(track))
            f.title = VLRDLL_Disc_GetTrack(disc_, i, "title");
    return f;
}

bool RipMetadata::tag(uint32_t track, const std::string& path, uint32_t flags)
{
    if (!disc_)
        return true;
    Tags tags;
    {
        const std::lock_guard lock(mutex_);
        tags.reset(VLRDLL_Disc_TrackTags(disc_, static_cast<int32_t>(track == 0 ? 1 : track)));
    }
    if (tags && track == 0) {
        VLRDLL_Tags_Set(tags.get(), "title", kHiddenTitle);
        for (const char* field : kTrackOwnFields)
            VLRDLL_Tags_Set(tags.get(), field, "");
    }
    if (!tags) {
        std::fprintf(stderr, "vellora-cli: track %u is not in the disc's record\n", track);
        return false;
    }
    // What the rip wrote itself (ReplayGain) stays.
    if (const Tags existing { VLRDLL_Tags_Read(path.c_str()) })
        for (const char* field : kGainFields)
            if (const char* value = VLRDLL_Tags_Get(existing.get(), field); value && *value)
                VLRDLL_Tags_Set(tags.get(), field, value);
    if (VLRDLL_Tags_Write(path.c_str(), tags.get(), flags))
        return true;
    std::fprintf(stderr, "vellora-cli: %s: the tags could not be written\n", path.c_str());
    return false;
}

} // namespace cli

// The metadata exports: thin wrappers over LookupJob and DiscRecord; nothing thrown leaves them.
#include "vlr_dll.h"

#include "frame/export_guard.h"
#include "meta/disc_handle.h"
#include "meta/disc_lookup.h"
#include "meta/disc_record.h"
#include "meta/local_store_provider.h"
#include "meta/lookup_job.h"
#include "meta/tags_for.h"

#include "local_store.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vlr::meta;

// The handle a lookup export hands out; the caller owns it until VLRDLL_Meta_Free deletes it. The
// job's callback fills candidates and notices from the job's thread, so the accessors below read
// them only once ready is true.
struct VLR_LOOKUP {
    // Declared first, so without the destructor's reset it would be destroyed last, after the
    // candidates its thread may still be filling.
    std::unique_ptr<LookupJob> job;
    std::vector<std::unique_ptr<VLR_DISC>> candidates; // filled on the job's thread before it ends
    std::string notices;
    std::atomic<bool> ready { false }; // candidates and notices in place (set before the callback)
    // The job's thread fills the candidates: it is joined before they go.
    ~VLR_LOOKUP() { job.reset(); }
};

namespace {

// Copies the value into the disc's own text buffer and returns a pointer into it, so the string
// stays valid only until the next Get or GetTrack on the same disc overwrites it; an absent value
// gives null.
const char* handOut(VLR_DISC* disc, const std::optional<std::string>& value)
{
    if (!value)
        return nullptr;
    disc->text = *value;
    return disc->text.c_str();
}

// Anything not listed, VLR_META_ALL among them, becomes Source::None.
Source sourceOf(int32_t source)
{
    switch (source) {
    case VLR_META_LOCAL:
        return Source::LocalStore;
    case VLR_META_CDTEXT:
        return Source::CdText;
    case VLR_META_MUSICBRAINZ:
        return Source::MusicBrainz;
    case VLR_META_CDDB:
        return Source::Cddb;
    case VLR_META_CTDB:
        return Source::Ctdb;
    default:
        return Source::None;
    }
}

} // namespace

extern "C" {

// 1 when the setting took effect, else 0 with the reason on stderr; a null value is passed as
// empty, which changeSetting takes as the default.
VLR_API int32_t VLRCALL VLRDLL_Meta_SetSetting(const char* key, const char* value)
{
    return vlr::guarded<int32_t>(0, [&] {
        std::string error;
        // A null key never reaches changeSetting, so error is still empty then; that is why the
        // message depends on key.
        if (!key || !changeSetting(key, value ? value : "", error)) {
            std::fprintf(stderr, "VLR_DLL: %s\n", key ? error.c_str() : "no setting named");
            return 0;
        }
        return 1;
    });
}

// Reads the drive's table of contents on the caller's thread, then starts the lookup on the job's
// thread and returns at once. Null for a source outside VLR_META_ALL..VLR_META_CTDB or a drive
// with no table. The handle must be freed with VLRDLL_Meta_Free, and done, if given, is called
// from the job's thread.
VLR_API VLR_LOOKUP* VLRCALL VLRDLL_Meta_Lookup(
    DriveLetter drive, int32_t source, MetaLookupDone done, void* context)
{
    return vlr::guarded<VLR_LOOKUP*>(nullptr, [&]() -> VLR_LOOKUP* {
        if (source < VLR_META_ALL || source > VLR_META_CTDB)
            return nullptr;
        DiscQuery disc;
        std::string error;
        if (!discQueryFor(static_cast<char>(drive), disc, error)) {
            std::fprintf(stderr, "VLR_DLL: %s\n", error.c_str());
            return nullptr;
        }
        auto lookup = std::make_unique<VLR_LOOKUP>();
        // The settings are copied here, so a setting changed after this call does not reach this
        // lookup.
        lookup->job = std::make_unique<LookupJob>(disc, sourceOf(source), currentSettings());
        // A raw pointer is captured because ownership goes to the caller below; the object
        // outlives the thread because its destructor joins it.
        VLR_LOOKUP* raw = lookup.get();
        // Each candidate becomes a VLR_DISC carrying the job's table, so the caller can edit and
        // save it. ready is set before done runs, so done may already use Count, Candidate and
        // Notices.
        raw->job->start([raw, done, context](const LookupOutcome& outcome) {
            for (const auto& meta : outcome.candidates)
                raw->candidates.push_back(
                    std::make_unique<VLR_DISC>(VLR_DISC { { meta, raw->job->disc(), "" }, "" }));
            for (const auto& notice : outcome.notices)
                raw->notices += notice + "\n";
            raw->ready = true;
            if (done)
                done(raw, context);
        });
        return lookup.release();
    });
}

// Only raises the job's cancel flag and returns at once; the lookup ends when the provider notices
// it, and the handle must still be freed.
VLR_API void VLRCALL VLRDLL_Meta_Cancel(VLR_LOOKUP* lookup)
{
    if (lookup)
        lookup->job->cancel();
}

// Blocks until the job's thread has run done and marked itself finished, then gives the candidate
// count; 0 for null. Since finished is set only after done returns, it must not be called from
// inside done.
VLR_API int32_t VLRCALL VLRDLL_Meta_Wait(VLR_LOOKUP* lookup)
{
    return vlr::guarded<int32_t>(0, [&] {
        if (!lookup)
            return 0;
        lookup->job->wait();
        return static_cast<int32_t>(lookup->candidates.size());
    });
}

// Deleting runs ~VLR_LOOKUP, which cancels and joins the job's thread, so this can block until the
// provider returns; every disc from Meta_Candidate goes with it.
VLR_API void VLRCALL VLRDLL_Meta_Free(VLR_LOOKUP* lookup)
{
    vlr::guardedVoid([&] { delete lookup; });
}

// 0 until ready, so a caller polling early never reads the vector while the job's thread fills it.
VLR_API int32_t VLRCALL VLRDLL_Meta_Count(VLR_LOOKUP* lookup)
{
    return lookup && lookup->ready ? static_cast<int32_t>(lookup->candidates.size()) : 0;
}

// The disc stays owned by the lookup; VLRDLL_Disc_Copy keeps one past VLRDLL_Meta_Free. With 3
// candidates, indexes 0..2 give discs; 3 or -1 give null.
VLR_API VLR_DISC* VLRCALL VLRDLL_Meta_Candidate(VLR_LOOKUP* lookup, int32_t index)
{
    if (!lookup || !lookup->ready || index < 0 || static_cast<size_t>(index) >= lookup->candidates.size())
        return nullptr;
    return lookup->candidates[static_cast<size_t>(index)].get();
}

// Each notice ends with a newline; the empty string, not null, before ready or for null.
VLR_API const char* VLRCALL VLRDLL_Meta_Notices(VLR_LOOKUP* lookup)
{
    return lookup && lookup->ready ? lookup->notices.c_str() : "";
}

// outcome() is read only after ready, which the callback sets after the outcome has been stored.
VLR_API int32_t VLRCALL VLRDLL_Meta_Failed(VLR_LOOKUP* lookup)
{
    return lookup && lookup->ready && lookup->job->outcome().failed ? 1 : 0;
}

// A new disc with blank metadata made from the drive's table, freed with VLRDLL_Disc_Free; null,
// with nothing printed, when the drive has no table.
VLR_API VLR_DISC* VLRCALL VLRDLL_Disc_Blank(DriveLetter drive)
{
    return vlr::guarded<VLR_DISC*>(nullptr, [&]() -> VLR_DISC* {
        DiscQuery disc;
        std::string error;
        if (!discQueryFor(static_cast<char>(drive), disc, error))
            return nullptr;
        return new VLR_DISC { { blankMetadata(disc), disc, "" }, "" };
    });
}

// Copies the record (metadata, table and last save error) into a new disc whose text buffer starts
// empty, so strings handed out from the original stay tied to it.
VLR_API VLR_DISC* VLRCALL VLRDLL_Disc_Copy(const VLR_DISC* disc)
{
    return vlr::guarded<VLR_DISC*>(nullptr, [&]() -> VLR_DISC* {
        return disc ? new VLR_DISC { disc->record, "" } : nullptr;
    });
}

VLR_API void VLRCALL VLRDLL_Disc_Free(VLR_DISC* disc)
{
    delete disc;
}

// Null for a null disc or field and for an unknown field.
VLR_API const char* VLRCALL VLRDLL_Disc_Get(VLR_DISC* disc, const char* field)
{
    return vlr::guarded<const char*>(nullptr,
        [&]() -> const char* { return disc && field ? handOut(disc, disc->record.get(field)) : nullptr; });
}

// A null value is set as the empty string; 1 only when DiscRecord::set accepts field and value.
VLR_API int32_t VLRCALL VLRDLL_Disc_Set(VLR_DISC* disc, const char* field, const char* value)
{
    return vlr::guarded<int32_t>(
        0, [&] { return disc && field && disc->record.set(field, value ? value : "") ? 1 : 0; });
}

// Counts the metadata's track entries, not the table of contents.
VLR_API int32_t VLRCALL VLRDLL_Disc_TrackCount(VLR_DISC* disc)
{
    return disc ? static_cast<int32_t>(disc->record.meta.tracks.size()) : 0;
}

// Negative indexes are refused before the cast to size_t would turn -1 into a huge index; too
// large ones are left to getTrack.
VLR_API const char* VLRCALL VLRDLL_Disc_GetTrack(VLR_DISC* disc, int32_t index, const char* field)
{
    return vlr::guarded<const char*>(nullptr, [&]() -> const char* {
        if (!disc || !field || index < 0)
            return nullptr;
        return handOut(disc, disc->record.getTrack(static_cast<size_t>(index), field));
    });
}

VLR_API int32_t VLRCALL VLRDLL_Disc_SetTrack(
    VLR_DISC* disc, int32_t index, const char* field, const char* value)
{
    return vlr::guarded<int32_t>(0, [&] {
        return disc && field && index >= 0
                && disc->record.setTrack(static_cast<size_t>(index), field, value ? value : "")
            ? 1
            : 0;
    });
}

// The outputs are reset first, so after a null return size reads 0 and mime the empty string. The
// bytes and mime text belong to the disc and last no longer than it.
VLR_API const uint8_t* VLRCALL VLRDLL_Disc_Cover(VLR_DISC* disc, uint32_t* size, const char** mime)
{
    if (size)
        *size = 0;
    if (mime)
        *mime = "";
    if (!disc || disc->record.meta.cover.empty())
        return nullptr;
    if (size)
        *size = static_cast<uint32_t>(disc->record.meta.cover.bytes.size());
    if (mime)
        *mime = disc->record.meta.cover.mime.c_str();
    return disc->record.meta.cover.bytes.data();
}

// On failure the reason stays in record.error for the caller as well as on stderr; clearing it
// first keeps an earlier failure's text from surviving a successful save.
VLR_API int32_t VLRCALL VLRDLL_Disc_Save(VLR_DISC* disc)
{
    return vlr::guarded<int32_t>(0, [&] {
        if (!disc)
            return 0;
        disc->record.error.clear();
        if (!saveToLocalStore(
                quenby::storeRoot(), disc->record.meta, disc->record.disc, disc->record.error)) {
            std::fprintf(stderr, "VLR_DLL: not saved: %s\n", disc->record.error.c_str());
            return 0;
        }
        return 1;
    });
}

// trackNumber is a track number as meta.track takes it, not an index; null when the metadata has
// no such track.
VLR_API VLR_TAGS* VLRCALL VLRDLL_Disc_TrackTags(VLR_DISC* disc, int32_t trackNumber)
{
    return vlr::guarded<VLR_TAGS*>(nullptr, [&]() -> VLR_TAGS* {
        if (!disc || !disc->record.meta.track(trackNumber))
            return nullptr;
        const vlr::TagSet t = tagsFor(disc->record.meta, trackNumber);
        VLR_TAGS* tags = VLRDLL_Tags_Create();
        if (!tags)
            return nullptr;
        // Numbers of zero or less become empty strings and, like every empty value, are left out:
        // a trackTotal of 0 adds no tracktotal tag.
        const std::pair<const char*, std::string> fields[] = { { "title", t.title }, { "artist", t.artist },
            { "album", t.album }, { "albumartist", t.albumArtist }, { "year", t.year }, { "genre", t.genre },
            { "isrc", t.isrc }, { "catalog", t.catalog }, { "catalognumber", t.catalogNumber },
            { "track", t.trackNumber > 0 ? std::to_string(t.trackNumber) : "" },
            { "tracktotal", t.trackTotal > 0 ? std::to_string(t.trackTotal) : "" },
            { "disc", t.discNumber > 0 ? std::to_string(t.discNumber) : "" },
            { "disctotal", t.discTotal > 0 ? std::to_string(t.discTotal) : "" },
            { "musicbrainz_albumid", t.mbReleaseId }, { "musicbrainz_releasegroupid", t.mbReleaseGroupId },
            { "musicbrainz_recordingid", t.mbRecordingId }, { "musicbrainz_trackid", t.mbTrackId },
            { "musicbrainz_albumartistid", t.mbAlbumArtistId }, { "musicbrainz_discid", t.mbDiscId },
            { "freedb_id", t.freedbId } };
        for (const auto& [field, value] : fields)
            if (!value.empty())
                VLRDLL_Tags_Set(tags, field, value.c_str());
        // The cover goes in only when the tag set has one.
        if (!t.cover.empty())
            VLRDLL_Tags_SetCover(tags, t.cover.data(), static_cast<uint32_t>(t.cover.size()));
        return tags;
    });
}

} // extern "C"

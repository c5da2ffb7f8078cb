/*
 * Builds the JSON report of a verified rip from the engine's accessors: verifiedRipJson reads the
 * disc record, then calls track for each track index, and the helpers turn engine codes into fixed
 * words, checksums into eight hex digits and empty texts into null. Fields that would mean
 * nothing, such as checksums of a track not ripped or CTDB data when CTDB was not asked, are null
 * rather than zero, so a script can tell absence from a value.
 */
#include "rip_json.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace cli {

namespace {

using nlohmann::json;

// Eight lowercase hex digits with leading zeros; the buffer holds them and the terminating NUL.
std::string hex(uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Both a null pointer and an empty string become JSON null.
json textOrNull(const char* text)
{
    return text && *text ? json(text) : json();
}

json database(int32_t state, const char* error)
{
    // Indexed by the state value itself, so the order must follow the VLR_DB_ codes; a value
    // outside the range reads as "not asked".
    static const char* const kStates[]
        = { "not asked", "found", "not in database", "unreachable", "unusable" };
    const bool known = state >= VLR_DB_NOT_ASKED && state <= VLR_DB_UNUSABLE;
    // reached is true when the database answered, whether found, absent or unusable; not asked and
    // unreachable give false.
    return { { "state", known ? kStates[state] : "not asked" },
        { "reached", state == VLR_DB_FOUND || state == VLR_DB_NOT_IN_DATABASE || state == VLR_DB_UNUSABLE },
        { "error", textOrNull(error) } };
}

const char* statusName(int32_t status)
{
    switch (status) {
    case VLR_TRACK_DONE:
        return "done";
    case VLR_TRACK_FAILED:
        return "failed";
    case VLR_TRACK_CANCELLED:
        return "cancelled";
    }
    // Any other status value reads as "not ripped".
    return "not ripped";
}

const char* arVerdict(int32_t result)
{
    switch (result) {
    case VLR_AR_ACCURATE:
        return "accurate";
    case VLR_AR_NOT_ACCURATE:
        return "not accurate";
    case VLR_AR_NOT_IN_DATABASE:
        return "not in database";
    case VLR_AR_NOT_COVERED:
        return "not covered";
    }
    return "not checked";
}

const char* ctdbVerdict(int32_t verdict)
{
    switch (verdict) {
    case VLR_CTDB_ACCURATE:
        return "accurate";
    case VLR_CTDB_DIFFERS:
        return "differs";
    case VLR_CTDB_NOT_IN_DATABASE:
        return "not in database";
    }
    return "not checked";
}

json track(const VlrVerifiedRip* rip, uint32_t index, const std::string& file)
{
    const char* ctdbText = VLRDLL_VerifiedRip_TrackCtdbVerdict(rip, index); // "" when CTDB was not asked
    VlrTrackVerification t {};
    VlrTrackCheck check {};
    VLRDLL_VerifiedRip_GetTrack(rip, index, &t);
    VLRDLL_VerifiedRip_GetTrackCheck(rip, index, &check);
    json out = { { "track", t.Track }, { "file", file }, { "status", statusName(t.Status) } };
    const bool done = t.Status == VLR_TRACK_DONE;
    // What a track that was not ripped would show is no checksum of anything.
    out["copy_crc"] = done ? json(hex(t.CopyCrc)) : json();
    out["test_crc"] = done && t.HasTestCrc ? json(hex(t.TestCrc)) : json();
    // The confidence counts are written whatever the status; only the verdict and the checksums
    // depend on the track being done.
    out["accuraterip"] = { { "verdict", done ? arVerdict(t.ArResult) : "not checked" },
        { "confidence", t.Confidence }, { "max_confidence", t.MaxConfidence },
        { "v1", done ? json(hex(t.ArV1)) : json() }, { "v2", done ? json(hex(t.ArV2)) : json() },
        { "text", VLRDLL_VerifiedRip_TrackVerdict(rip, index) } };
    // The whole ctdb object is null when the engine gave no CTDB verdict text.
    out["ctdb"] = *ctdbText
        ? json { { "verdict", ctdbVerdict(check.Ctdb) }, { "confidence", check.CtdbConfidence },
              { "submissions", check.CtdbTotal }, { "offset", check.CtdbOffset }, { "text", ctdbText } }
        : json();
    out["verified"] = check.Verified != 0;
    out["verification_failed"] = check.VerificationFailed != 0;
    out["unreadable_sectors"] = t.Unreadable;
    out["unstable_sectors"] = t.Unstable;
    out["repaired_sectors"] = t.Repaired;
    out["read_again"] = t.ReadAgain != 0;
    return out;
}

} // namespace

std::string verifiedRipJson(const VlrVerifiedRip* rip, const std::vector<std::string>& files,
    const std::vector<RefusedTrack>& refused, int status)
{
    VlrVerifiedDisc disc {};
    VLRDLL_VerifiedRip_GetDisc(rip, &disc);
    json out = json::object();
    out["exit_status"] = status;
    if (disc.HasIds) {
        char name[48];
        // The dBAR form: the track count in three digits, then the two AccurateRip ids and the
        // freedb id in eight hex digits each, well within 48 bytes.
        std::snprintf(name, sizeof name, "dBAR-%03u-%08x-%08x-%08x", disc.AudioTracks, disc.ArId1, disc.ArId2,
            disc.FreedbId);
        out["disc"] = { { "audio_tracks", disc.AudioTracks }, { "accuraterip_id", name },
            { "freedb_id", hex(disc.FreedbId) } };
    } else {
        // Without ids the disc field is null rather than absent, so the key is always present.
        out["disc"] = nullptr;
    }
    out["databases"] = { { "accuraterip", database(disc.AccurateRip, disc.AccurateRipError) },
        { "ctdb", database(disc.Ctdb, disc.CtdbError) } };
    json tracks = json::array();
    const uint32_t count = VLRDLL_VerifiedRip_TrackCount(rip);
    for (uint32_t i = 0; i < count; ++i)
        tracks.push_back(track(rip, i, i < files.size() ? files[i] : std::string()));
    out["tracks"] = std::move(tracks);
    json notRipped = json::array();
    for (const RefusedTrack& r : refused)
        notRipped.push_back({ { "track", r.track }, { "file", r.path }, { "error", r.why } });
    out["not_ripped"] = std::move(notRipped);
    out["summary"] = VLRDLL_VerifiedRip_Summary(rip);
    out["ctdb_summary"] = textOrNull(VLRDLL_VerifiedRip_CtdbSummary(rip));
    out["log"] = textOrNull(VLRDLL_VerifiedRip_LogPath(rip));
    out["error"] = textOrNull(VLRDLL_VerifiedRip_Error(rip));
    // A folder named in bytes that are no UTF-8 still gives a document a parser takes.
    return out.dump(2, ' ', false, json::error_handler_t::replace);
}

} // namespace cli

/*
 * Works out the three identifiers a disc is looked up by, from its table of contents. The
 * MusicBrainz id and the fuzzy toc text cover only the audio session. The freedb id covers every
 * track and the disc's real lead-out. The MusicBrainz id is computed first, so a table it rejects
 * leaves the toc and freedb fields unset.
 */
#include "meta/musicbrainz_id.h"

#include "meta/musicbrainz_toc.h"

#include <cstdio>

namespace vlr::meta {

namespace {

// Adds the decimal digits, for example 240 gives 2+4+0 = 6; zero gives 0.
int digitSum(uint32_t n)
{
    int sum = 0;
    for (; n; n /= 10)
        sum += static_cast<int>(n % 10);
    return sum;
}

} // namespace

bool discIdsFor(const DiscQuery& disc, DiscIds& ids, std::string& error)
{
    const DiscQuery::AudioSession session = disc.audioSession();
    if (session.offsets.empty()) {
        error = "the table of contents makes no disc id";
        return false;
    }
    // Slot 0 holds the lead-out and slots first..last hold the track offsets. Every other slot
    // stays zero, which is the layout musicBrainzDiscId expects.
    int offsets[100] = {};
    offsets[0] = static_cast<int>(session.leadout);
    for (size_t i = 0; i < session.offsets.size(); ++i)
        offsets[session.first + static_cast<int>(i)] = static_cast<int>(session.offsets[i]);
    if (!musicBrainzDiscId(session.first, session.last, offsets, ids.musicBrainz, error))
        return false;
    // Example: tracks 1 to 2 with lead-out 30000 give "1+2+30000+150+18000".
    ids.toc = std::to_string(session.first) + "+" + std::to_string(session.last) + "+"
        + std::to_string(session.leadout);
    for (const uint32_t o : session.offsets)
        ids.toc += "+" + std::to_string(o);

    // freedb: every track, data ones too, and the disc's true lead-out.
    int n = 0;
    for (const auto& t : disc.tracks)
        n += digitSum(t.offset / 75);
    const uint32_t seconds = disc.leadout / 75 - disc.tracks.front().offset / 75;
    // Example: tracks at 150 and 18000 with lead-out 30000 give digit sums 2+6 = 8, 400-2 = 398
    // seconds and 2 tracks, so the id is "08018e02".
    const uint32_t id = (static_cast<uint32_t>(n % 255) << 24) | (seconds << 8) | disc.tracks.size();
    char text[9];
    std::snprintf(text, sizeof text, "%08x", id);
    ids.freedb = text;
    return true;
}

} // namespace vlr::meta

/*
 * Builds and checks a DiscQuery, the table of contents the metadata sources work from.
 * discQueryFor reads the drive's table of contents, adds the 150-sector lead-in to each start and
 * to the lead-out, and rejects the result unless valid() holds. valid() requires 1 to 99
 * consecutively numbered tracks, strictly rising offsets, and a lead-out past the last start.
 * audioSession drops the trailing data tracks of an enhanced CD and moves the lead-out back before
 * the gap.
 */
#include "meta/metadata_provider.h"

#include "disc/drive_access.h"
#include "disc/toc_reader.h"

namespace vlr::meta {

namespace {

// Sectors between an enhanced CD's audio session and its data track (lead-out, lead-in, pregap).
constexpr uint32_t kSessionGap = 11400;
constexpr uint32_t kLeadIn = 150;

} // namespace

bool DiscQuery::valid() const
{
    if (tracks.empty() || tracks.size() > 99)
        return false;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].number < 1 || tracks[i].number > 99)
            return false;
        // Numbers must rise by exactly one: tracks 1, 2, 4 fail.
        if (i && (tracks[i].offset <= tracks[i - 1].offset || tracks[i].number != tracks[i - 1].number + 1))
            return false;
    }
    return leadout > tracks.back().offset;
}

DiscQuery::AudioSession DiscQuery::audioSession() const
{
    AudioSession s;
    if (!valid())
        return s;
    size_t end = tracks.size();
    uint32_t out = leadout;
    // Data at the end after audio: the second session of an enhanced CD.
    if (tracks.back().data && end > 1 && !tracks.front().data) {
        while (end > 1 && tracks[end - 1].data)
            --end;
        // tracks[end] is the first trailing data track; end stays at least 1, so the first track
        // always remains.
        const uint32_t dataStart = tracks[end].offset;
        // Example: data starting at 200000 gives an audio lead-out of 188600; a start at or below
        // 11400 is used unchanged.
        out = dataStart > kSessionGap ? dataStart - kSessionGap : dataStart;
        // If the gap would put the lead-out at or before the last audio track's start, the data
        // start is used instead.
        if (out <= tracks[end - 1].offset)
            out = dataStart;
    }
    s.first = tracks.front().number;
    s.last = tracks[end - 1].number;
    for (size_t i = 0; i < end; ++i)
        s.offsets.push_back(tracks[i].offset);
    s.leadout = out;
    return s;
}

bool discQueryFor(char drive, DiscQuery& query, std::string& error)
{
    query = DiscQuery {};
    query.drive = drive;
    const TocHandle toc = readToc(static_cast<DriveLetter>(drive));
    if (!toc) {
        error = std::string("no disc in drive ") + drive;
        return false;
    }
    TrackInfo info;
    // When firstTrack is 0 the loop adds no tracks, and valid() then rejects the query.
    for (uint32_t t = firstTrack(toc.get()); t <= lastTrack(toc.get()) && t > 0; ++t) {
        if (!trackInfo(toc.get(), t, info)) {
            error = "the table of contents is broken at track " + std::to_string(t);
            return false;
        }
        query.tracks.push_back({ static_cast<int>(t), info.StartSector + kLeadIn, info.IsAudio == 0 });
        // Each pass overwrites this, so the lead-out ends up as the last track's end sector plus
        // the lead-in.
        query.leadout = info.EndSector + kLeadIn;
    }
    if (!query.valid()) {
        error = "the table of contents makes no sense";
        return false;
    }
    return true;
}

} // namespace vlr::meta

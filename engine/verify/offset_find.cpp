/*
 * Finds a drive's read offset with a disc the AccurateRip database knows. It opens the drive, lays
 * out its TOC and looks the disc up. It then reads one raw window around sector 450 of a probe
 * track and tests every offset in range against the database's frame-450 checksums, going on to
 * the next probe only while nothing matched. Each matching offset, nearest zero first, is re-read
 * through a ShiftedReader and must pass the whole AR checksums of up to two probe tracks; the
 * first that does is returned.
 */
#include "verify/offset_find.h"

#include "disc/drive_access.h"
#include "verify/accuraterip_lookup.h"
#include "verify/sector_reader.h"
#include "verify/shifted_reader.h"
#include "verify/track_checksums.h"
#include "verify/verify_settings.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace vlr::verify {

namespace {

constexpr int64_t kSps = kSamplesPerSector;
constexpr int64_t kMaxOffsetSearch = kMaxOffset;

// Sample i as a little-endian 32-bit stereo word whatever the host order; the caller keeps i + 1
// samples inside pcm.
uint32_t sampleAt(const std::vector<uint8_t>& pcm, size_t i)
{
    const uint8_t* p = pcm.data() + i * 4;
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

// The whole AR checksums of a track read with the offset; Accurate or not.
ArTrackResult checkTrack(ShiftedReader& reader, const DiscLayout& disc, const std::vector<size_t>& audio,
    size_t k, const std::vector<ReplyChunk>& chunks)
{
    const size_t index = audio[k];
    const uint32_t start = disc.tracks[index].start;
    const uint32_t sectors = trackSectors(disc, index);
    // Whether edge samples are left out depends on k's place among the audio tracks, not on the
    // disc's track index.
    TrackChecksums sums(k == 0, k + 1 == audio.size(), uint64_t { sectors } * kSps);
    std::vector<uint8_t> buffer(64 * VLR_SECTOR_SIZE);
    std::vector<bool> unreadable;
    for (uint32_t done = 0; done < sectors;) {
        // The last batch takes the rest: 1000 sectors are 15 batches of 64 and one of 40.
        const uint32_t n = std::min<uint32_t>(64, sectors - done);
        // Unreadable sectors are not looked at; their bytes still enter the checksums.
        reader.read(start + done, n, buffer.data(), unreadable);
        sums.feed(buffer.data(), size_t { n } * VLR_SECTOR_SIZE);
        done += n;
    }
    return compareTrack(chunks, k, sums.arV1(), sums.arV2());
}

} // namespace

OffsetFindResult findReadOffset(DriveLetter letter, const std::string& url, const std::atomic<bool>* cancel)
{
    OffsetFindResult result;
    DriveHandle drive(OpenDrive(letter));
    // Each step runs only if the one before gave something, so the error below can tell a missing
    // drive from a missing disc.
    TocHandle toc(drive ? ReadDiscToc(drive.get()) : nullptr);
    const auto disc = toc ? layoutOf(*toc) : std::nullopt;
    if (!disc) {
        result.error = drive ? "no readable disc in the drive" : "no such drive";
        return result;
    }
    if (url.empty()) {
        result.error = "no AccurateRip database address is set";
        return result;
    }
    const ArLookup lookup = lookupAccurateRip(url, accurateRipId(*disc), cancel);
    if (lookup.status == ArLookup::Status::NotInDatabase) {
        result.error = "the disc is not in the AccurateRip database; try another disc";
        return result;
    }
    if (lookup.status != ArLookup::Status::Found) {
        result.error = "AccurateRip lookup failed: " + lookup.error;
        return result;
    }
    const auto audio = audioTrackIndexes(*disc);
    // Tracks long enough for sector 450, middle ones first (their edges are never left out).
    std::vector<size_t> probes;
    // k indexes the audio tracks, as the database's per-track entries do; only a track longer than
    // 450 sectors has a frame-450 checksum.
    for (size_t k = 0; k < audio.size(); ++k)
        if (trackSectors(*disc, audio[k]) > kFrame450Sector)
            probes.push_back(k);
    std::stable_partition(
        probes.begin(), probes.end(), [&](size_t k) { return k > 0 && k + 1 < audio.size(); });
    if (probes.empty()) {
        result.error = "no track of this disc is long enough (451 sectors) to find the offset with";
        return result;
    }

    DriveSectorReader raw(*drive);
    std::set<int32_t> candidates;
    for (size_t k : probes) {
        // Raw samples around the track's sector 450, wide enough for every offset in range.
        const int64_t centre = int64_t { disc->tracks[audio[k]].start + kFrame450Sector } * kSps;
        const int64_t first = centre - kMaxOffsetSearch;
        // Clamped at 0 so a probe near the disc's start reads nothing before it; base then comes
        // out smaller.
        const uint32_t firstSector = static_cast<uint32_t>(std::max<int64_t>(0, first / kSps));
        const uint32_t sectors = static_cast<uint32_t>((kMaxOffsetSearch * 2 + kSps) / kSps + 2);
        // Offset 0: the raw samples as the drive returns them.
        ShiftedReader plain(raw, disc->leadout, 0);
        std::vector<uint8_t> pcm(size_t { sectors } * VLR_SECTOR_SIZE);
        std::vector<bool> unreadable;
        plain.read(firstSector, sectors, pcm.data(), unreadable);
        const int64_t base = centre - int64_t { firstSector } * kSps; // sample index of offset 0
        std::set<uint32_t> wanted;
        for (const auto& chunk : lookup.chunks)
            if (k < chunk.tracks.size() && chunk.tracks[k].frame450 != 0 && chunk.tracks[k].confidence > 0)
                wanted.insert(chunk.tracks[k].frame450);
        for (int32_t o = -kMaxOffset; o <= kMaxOffset; ++o) {
            const int64_t at = base + o;
            // Skips an offset whose 588-sample window would leave the buffer, as can happen when
            // the window was clamped at the disc's start.
            if (at < 0 || at + kSps > static_cast<int64_t>(pcm.size() / 4))
                continue;
            uint32_t sum = 0;
            for (uint32_t i = 0; i < kSamplesPerSector; ++i)
                sum += sampleAt(pcm, static_cast<size_t>(at + i)) * (i + 1);
            if (wanted.count(sum))
                candidates.insert(o);
        }
        // Later probes are read only when this one matched no offset at all.
        if (!candidates.empty())
            break;
    }
    result.candidates.assign(candidates.begin(), candidates.end());
    if (candidates.empty()) {
        result.error = "no offset from " + std::to_string(-kMaxOffset) + " to " + std::to_string(kMaxOffset)
            + " matches the database's entries for this disc";
        return result;
    }
    // Whole checksums of up to two tracks for each candidate, nearest to zero first.
    std::vector<int32_t> order(candidates.begin(), candidates.end());
    // Ties keep the set's ascending order, so {-6, 3, 6} is tried as 3, -6, 6.
    std::stable_sort(
        order.begin(), order.end(), [](int32_t a, int32_t b) { return std::abs(a) < std::abs(b); });
    for (int32_t o : order) {
        // Cancel is checked only between candidates; a track check already started runs to its
        // end.
        if (cancel && cancel->load())
            break;
        ShiftedReader shifted(raw, disc->leadout, o);
        uint32_t confirmed = 0, confidence = UINT32_MAX;
        // Any probe that is not Accurate rejects the offset, even after one was confirmed; two
        // Accurate tracks end the check.
        for (size_t k : probes) {
            const ArTrackResult r = checkTrack(shifted, *disc, audio, k, lookup.chunks);
            if (r.verdict != ArVerdict::Accurate) {
                confirmed = 0;
                break;
            }
            ++confirmed;
            confidence = std::min(confidence, r.confidence);
            if (confirmed == 2)
                break;
        }
        // With a single probe track, one confirmed track is enough.
        if (confirmed > 0) {
            result.found = true;
            result.offset = o;
            result.confidence = confidence;
            result.tracksConfirmed = confirmed;
            return result;
        }
    }
    // Also reached when cancel stopped the candidates early.
    result.error = "offsets matched sector 450 but no whole track confirmed them";
    return result;
}

} // namespace vlr::verify

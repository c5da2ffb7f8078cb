/*
 * Compares a rip's CTDB CRCs with a lookup's entries. compareCtdb works out the rip's CRCs at
 * offset 0, then tries each entry's whole-disc CRC across all read offsets through an OffsetTable.
 * When that fails, it matches each track CRC on its own. Match sums the confidences and keeps the
 * most confident entry's offset, and resultOf turns that into a verdict. Each table fills its 5879
 * offsets at most once and is shared by all entries.
 */
#include "verify/ctdb_verify.h"

#include <charconv>
#include <functional>

namespace vlr::verify {

namespace {

constexpr size_t kOffsets = 2 * kCtdbMaxOffset + 1;

// The audio samples an entry's table of contents spans (as ours are counted); nullopt when it is garbled.
std::optional<uint64_t> audioSamplesOf(const std::string& toc)
{
    DiscLayout disc;
    std::vector<std::pair<uint32_t, bool>> points;
    // Each pass reads one ':'-separated token, with an optional '-' marking a data track; i ends
    // at size()+1 after the last token. An empty string or empty token fails from_chars. Parsing
    // stops past 100 points, which the size check below refuses.
    for (size_t i = 0; i <= toc.size() && points.size() <= 100;) {
        size_t end = toc.find(':', i);
        if (end == std::string::npos)
            end = toc.size();
        const bool data = i < end && toc[i] == '-';
        uint32_t v = 0;
        const char* from = toc.data() + i + (data ? 1 : 0);
        const auto [at, ec] = std::from_chars(from, toc.data() + end, v);
        if (ec != std::errc() || at != toc.data() + end)
            return std::nullopt;
        points.emplace_back(v, data);
        i = end + 1;
    }
    if (points.size() < 2 || points.size() > 100)
        return std::nullopt;
    // Every point but the last is a track numbered from 1. Starts must rise strictly, and the
    // lead-out must lie past the last start.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (i > 0 && points[i].first <= points[i - 1].first)
            return std::nullopt;
        disc.tracks.push_back({ static_cast<uint32_t>(i + 1), points[i].first, !points[i].second });
    }
    disc.leadout = points.back().first;
    if (disc.leadout <= disc.tracks.back().start)
        return std::nullopt;
    uint64_t samples = 0;
    // These are the same helpers and samples per sector as in ChecksumObserver::ctdbDisc, so equal
    // layouts give equal lengths.
    for (size_t k : audioTrackIndexes(disc))
        samples += uint64_t { trackSectors(disc, k) } * 588;
    return samples;
}

// The CRCs of one window at every offset, worked out once and only when some entry asks.
class OffsetTable {
public:
    explicit OffsetTable(std::function<std::optional<uint32_t>(int32_t)> crcAt)
        : crcAt_(std::move(crcAt))
    { }
    // The offset where the CRC equals want: 0 first, then from -2939 up.
    std::optional<int32_t> find(uint32_t want)
    {
        // Offset 0 is asked directly and not cached, so entries that all match at 0 never make the
        // table fill. A nullopt CRC never equals want.
        if (crcAt_(0) == want)
            return 0;
        if (values_.empty()) {
            values_.resize(kOffsets);
            for (size_t i = 0; i < kOffsets; ++i)
                values_[i] = crcAt_(static_cast<int32_t>(i) - kCtdbMaxOffset);
        }
        for (size_t i = 0; i < kOffsets; ++i)
            if (values_[i] == want)
                return static_cast<int32_t>(i) - kCtdbMaxOffset;
        return std::nullopt;
    }

private:
    std::function<std::optional<uint32_t>(int32_t)> crcAt_;
    std::vector<std::optional<uint32_t>> values_;
};

struct Match {
    uint32_t confidence = 0;
    uint32_t best = 0;
    int32_t offset = 0;
    bool any = false;
    // confidence sums every confirming entry, and offset is that of the first entry with the
    // highest confidence. Example: add(3, +6), add(5, 0), add(5, -2) give confidence 13 and offset
    // 0.
    void add(uint32_t conf, int32_t at)
    {
        if (!any || conf > best) {
            best = conf;
            offset = at;
        }
        any = true;
        confidence += conf;
    }
};

CtdbResult resultOf(const Match& m, uint32_t total, bool computed)
{
    CtdbResult r;
    r.total = total;
    // Without the rip's CRC the verdict stays Unchecked, though total is still set.
    if (!computed)
        return r;
    r.verdict = m.any ? CtdbVerdict::Accurate : CtdbVerdict::Differs;
    r.confidence = m.confidence;
    r.offset = m.offset;
    return r;
}

} // namespace

CtdbComparison compareCtdb(const CtdbLookup* lookup, const CtdbDiscCrcs& rip)
{
    CtdbComparison c;
    const size_t n = rip.trackCount();
    // The rip's own CRCs are returned whatever the lookup's status.
    c.discCrc = rip.disc(0);
    for (size_t k = 0; k < n; ++k)
        c.trackCrcs.push_back(rip.track(k, 0));
    c.tracks.resize(n);
    if (!lookup || lookup->status == CtdbLookup::Status::Failed)
        return c;
    if (lookup->status == CtdbLookup::Status::NotInDatabase) {
        c.disc.verdict = CtdbVerdict::NotInDatabase;
        for (auto& t : c.tracks)
            t.verdict = CtdbVerdict::NotInDatabase;
        return c;
    }
    uint32_t total = 0;
    for (const auto& e : lookup->entries)
        total += e.confidence;

    // The tables hold rip by reference and live only within this call.
    OffsetTable discTable([&rip](int32_t o) { return rip.disc(o); });
    std::vector<OffsetTable> trackTables;
    for (size_t k = 0; k < n; ++k)
        trackTables.emplace_back([&rip, k](int32_t o) { return rip.track(k, o); });

    Match disc;
    std::vector<Match> tracks(n);
    for (const auto& e : lookup->entries) {
        // A garbled TOC gives nullopt, which never equals the rip's length. A stride of 0 means
        // the entry gave none.
        const bool sameLength = audioSamplesOf(e.toc) == rip.audioSamples();
        const bool sameStride = e.stride == 0 || e.stride == kCtdbStride;
        std::optional<int32_t> at;
        if (c.discCrc && sameLength && sameStride)
            at = discTable.find(e.crc32);
        // A disc match credits every track with the entry at the same offset, and the entry's
        // track CRCs are not looked at.
        if (at) {
            disc.add(e.confidence, *at);
            for (auto& t : tracks)
                t.add(e.confidence, *at);
            continue;
        }
        // Track CRCs count only when the entry has exactly one per audio track; each track then
        // matches at its own offset.
        if (e.trackCrcs.size() != n)
            continue;
        for (size_t k = 0; k < n; ++k)
            if (c.trackCrcs[k])
                if (const auto o = trackTables[k].find(e.trackCrcs[k]))
                    tracks[k].add(e.confidence, *o);
    }
    // A track gets a verdict only if its own CRC at offset 0 exists.
    c.disc = resultOf(disc, total, c.discCrc.has_value());
    for (size_t k = 0; k < n; ++k)
        c.tracks[k] = resultOf(tracks[k], total, c.trackCrcs[k].has_value());
    return c;
}

std::string describe(const CtdbResult& r)
{
    switch (r.verdict) {
    case CtdbVerdict::Accurate: {
        std::string text
            = "accurate (confidence " + std::to_string(r.confidence) + " of " + std::to_string(r.total) + ")";
        // to_string puts '-' on negative offsets itself, so only positive ones need '+', e.g. "at
        // offset +6" or "at offset -12".
        if (r.offset != 0)
            text += " at offset " + std::string(r.offset > 0 ? "+" : "") + std::to_string(r.offset);
        return text;
    }
    case CtdbVerdict::Differs:
        return "differs (" + std::to_string(r.total) + (r.total == 1 ? " submission)" : " submissions)");
    case CtdbVerdict::NotInDatabase:
        return "not in database";
    case CtdbVerdict::Unchecked:
        break;
    }
    return "not checked";
}

} // namespace vlr::verify

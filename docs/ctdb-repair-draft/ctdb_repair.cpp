/*
 * Repairs a disc image from the CUETools database's parity without writing to the image. The whole
 * audio area is read once to get 16 syndromes per column and the database checksum, and the
 * function returns at once if an entry with the same TOC already matches. Otherwise each entry
 * with parity is tried in order of confidence: its file is fetched, checked against the entry's
 * own column-0 syndromes, and used to locate damage. The area is then read a second time with the
 * fixes applied and written to a WAVE copy. That copy is kept, with a cue sheet beside it, only if
 * its checksum equals the entry's.
 */
#include "verify/ctdb_repair.h"

#include "meta/service_agent.h"
#include "verify/ctdb_crc.h"
#include "verify/ctdb_lookup.h"
#include "verify/ctdb_parity.h"
#include "verify/disc_ids.h"
#include "verify/sector_reader.h"
#include "verify/track_checksums.h"

#include "common/http_client.h"
#include "common/output_file.h"
#include "common/wav_header.h"
#include "vlr_dll.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vlr::verify {

namespace {

constexpr uint32_t kChunkSectors = 64;

// Standard base64 (the entries' syndrome attribute); nullopt when it is not.
std::optional<std::string> fromBase64(const std::string& text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    uint32_t bits = 0;
    int held = 0;
    size_t padding = 0;
    // Each digit adds 6 bits, and a byte is emitted once 8 are held. A digit after '=' is
    // rejected, and the text must be a multiple of 4 long with at most two '='. For example,
    // "QQ==" gives the single byte 0x41.
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = value(c);
        if (v < 0 || padding)
            return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    if (padding > 2 || (text.size() % 4) != 0)
        return std::nullopt;
    return out;
}

// The sheet of the repaired copy: one WAVE file, every audio track's INDEX 01 in it.
std::string sheetText(const std::string& waveName, const DiscLayout& disc, const std::vector<size_t>& audio,
    const std::string& entryId)
{
    std::string text
        = "REM COMMENT \"repaired from the CUETools database's parity, entry " + entryId + "\"\n";
    text += "FILE \"" + waveName + "\" WAVE\n";
    // INDEX times count from the first audio track because the WAVE starts there. At 75 sectors a
    // second, 110 sectors gives 00:01:35.
    const uint32_t first = disc.tracks[audio.front()].start;
    for (size_t k : audio) {
        const uint32_t at = disc.tracks[k].start - first;
        char line[96];
        std::snprintf(line, sizeof line, "  TRACK %02u AUDIO\n    INDEX 01 %02u:%02u:%02u\n",
            disc.tracks[k].number, at / 75 / 60, at / 75 % 60, at % 75);
        text += line;
    }
    return text;
}

struct Candidate {
    const CtdbEntry* entry;
    std::string syndrome; // column 0, 2 * npar bytes
};

} // namespace

CtdbRepairResult repairFromCtdb(const CtdbRepairRequest& request)
{
    using Status = CtdbRepairResult::Status;
    CtdbRepairResult result;
    // Sets the status and message, clears any recorded changes and returns a copy of the result.
    auto fail = [&](Status status, std::string why) {
        result.status = status;
        result.message = std::move(why);
        result.changes.clear();
        return result;
    };
    if (request.ctdbUrl.empty())
        return fail(Status::Failed, "no CUETools database address is set (VELLORA_CTDB_URL is off)");
    DriveHandle drive(OpenDrive(request.drive));
    TocHandle toc(drive ? ReadDiscToc(drive.get()) : nullptr);
    const auto disc = toc ? layoutOf(*toc) : std::nullopt;
    if (!disc)
        return fail(Status::Failed, drive ? "no readable disc in the drive" : "no such drive");
    const std::vector<size_t> audio = audioTrackIndexes(*disc);
    if (audio.empty())
        return fail(Status::Failed, "the disc has no audio tracks");
    std::vector<uint64_t> trackSamples;
    uint64_t samples = 0;
    for (size_t k = 0; k < audio.size(); ++k) {
        // The audio area is read as a single run from firstSector, so each audio track must start
        // where the one before it ends.
        if (k
            && disc->tracks[audio[k]].start
                != disc->tracks[audio[k - 1]].start + trackSectors(*disc, audio[k - 1]))
            return fail(Status::Failed, "the audio tracks are not one run of sectors");
        trackSamples.push_back(uint64_t { trackSectors(*disc, audio[k]) } * kSamplesPerSector);
        samples += trackSamples.back();
    }
    const uint32_t rows = ctdbParityRows(samples);
    if (!rows)
        return fail(Status::NotRepairable, "the disc is too short for the database's parity");
    const uint32_t firstSector = disc->tracks[audio.front()].start;
    const uint32_t sectors = static_cast<uint32_t>(samples / kSamplesPerSector);

    const CtdbLookup lookup = lookupCtdb(request.ctdbUrl, *disc);
    if (lookup.status == CtdbLookup::Status::Failed)
        return fail(Status::Failed, "CUETools database lookup failed: " + lookup.error);
    if (lookup.status == CtdbLookup::Status::NotInDatabase)
        return fail(Status::NotRepairable, "the disc is not in the CUETools database");

    // The first reading: syndromes and the CTDB checksum of the image as it is.
    DriveSectorReader reader(*drive);
    std::vector<uint8_t> buffer(size_t { kChunkSectors } * VLR_SECTOR_SIZE);
    // readChunk presets one flag per sector and succeeds only if every flag is still set after the
    // read.
    std::unique_ptr<bool[]> readOk(new bool[kChunkSectors]);
    auto readChunk = [&](uint32_t done, uint32_t n) {
        std::fill(readOk.get(), readOk.get() + n, true);
        reader.read(firstSector + done, n, buffer.data(), readOk.get());
        return std::all_of(readOk.get(), readOk.get() + n, [](bool b) { return b; });
    };
    auto report = [&](uint64_t step, uint64_t steps) {
        // Turns progress into a percentage; a callback that returns false cancels, and with no
        // callback nothing cancels.
        return !request.progress || request.progress(static_cast<uint32_t>(step * 100 / steps));
    };
    // All 16 syndromes are computed because S_i does not depend on npar: an entry with a smaller
    // npar takes the first npar of each column.
    CtdbSyndromes ours(samples, kCtdbMaxNpar);
    std::vector<std::shared_ptr<CtdbTrackCrcs>> crcs;
    for (uint64_t s : trackSamples)
        crcs.push_back(std::make_shared<CtdbTrackCrcs>(s));
    // Splits a chunk between tracks by sample position, each track taking at most its remaining
    // samples * 4 bytes. A chunk starting at sample 35000 gives track 1 (35280 samples) 1120 bytes
    // and the rest to track 2.
    auto feedCrcs
        = [&](std::vector<std::shared_ptr<CtdbTrackCrcs>>& into, uint64_t firstSample, size_t bytes) {
              uint64_t at = firstSample;
              size_t used = 0;
              uint64_t trackStart = 0;
              for (auto& t : into) {
                  const uint64_t end = trackStart + t->samples();
                  if (at < end && used < bytes) {
                      const size_t n = static_cast<size_t>(std::min<uint64_t>((end - at) * 4, bytes - used));
                      t->feed(buffer.data() + used, n);
                      used += n;
                      at += n / 4;
                  }
                  trackStart = end;
              }
          };
    for (uint32_t done = 0; done < sectors;) {
        const uint32_t n = std::min(kChunkSectors, sectors - done);
        if (!readChunk(done, n))
            return fail(Status::Failed, "the image could not be read whole");
        ours.feed(buffer.data(), size_t { n } * VLR_SECTOR_SIZE);
        feedCrcs(crcs, uint64_t { done } * kSamplesPerSector, size_t { n } * VLR_SECTOR_SIZE);
        done += n;
        // The first reading fills the first half of the progress scale.
        if (!report(done, 2 * uint64_t { sectors }))
            return fail(Status::Cancelled, "cancelled");
    }
    auto discCrc = [&](const std::vector<std::shared_ptr<CtdbTrackCrcs>>& tracks) {
        return CtdbDiscCrcs(trackSamples, { tracks.begin(), tracks.end() }).disc(0);
    };
    const std::optional<uint32_t> before = discCrc(crcs);
    const std::string ourToc = ctdbToc(*disc);
    // An entry counts as accurate only with the same TOC and the same disc checksum.
    for (const CtdbEntry& e : lookup.entries)
        if (e.toc == ourToc && before && e.crc32 == *before) {
            result.status = Status::Accurate;
            result.entryId = e.id;
            result.confidence = e.confidence;
            return result;
        }

    // The entries of this table with parity, the most confirmed first.
    std::vector<Candidate> candidates;
    for (const CtdbEntry& e : lookup.entries) {
        // Entries are kept only with the same TOC, a parity address, an even npar from 2 to 16 and
        // a stride that is unset or equal to kCtdbStride. Their syndrome must decode to exactly 2
        // * npar bytes.
        if (e.toc != ourToc || e.parityUrl.empty() || e.npar < 2 || e.npar > kCtdbMaxNpar || e.npar % 2
            || (e.stride && e.stride != kCtdbStride))
            continue;
        const auto syndrome = fromBase64(e.syndrome);
        if (!syndrome || syndrome->size() != size_t { 2 } * e.npar)
            continue;
        candidates.push_back({ &e, *syndrome });
    }
    // stable_sort keeps the database's own order among entries of equal confidence.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.entry->confidence > b.entry->confidence; });
    if (candidates.empty())
        return fail(Status::NotRepairable, "no entry of this disc in the CUETools database has parity");

    std::string base = request.ctdbUrl;
    // Trailing slashes are stripped so that a relative parity path such as "/parity/21" joins with
    // exactly one slash.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::string lastWhy;
    for (const Candidate& c : candidates) {
        const CtdbEntry& e = *c.entry;
        // The candidate filter guarantees parityUrl is not empty, so front() is valid.
        const std::string url = e.parityUrl.front() == '/' ? base + e.parityUrl : e.parityUrl;
        if (!url.starts_with("http://") && !url.starts_with("https://")) {
            lastWhy = "entry " + e.id + ": its parity address is not one to fetch";
            continue;
        }
        vlr::http::Request get;
        get.url = url;
        get.userAgent = vlr::serviceUserAgent();
        // The download is capped at exactly the file size that readCtdbSyndromeFile accepts.
        get.maxBytes = size_t { 2 } * e.npar * kCtdbParityStride;
        get.totalTimeout = std::chrono::milliseconds(60000);
        const vlr::http::Reply reply = vlr::http::get(get);
        if (!reply.transferred || reply.status != 200) {
            lastWhy = "entry " + e.id + ": its parity could not be fetched ("
                + (reply.transferred ? "HTTP " + std::to_string(reply.status) : reply.error) + ")";
            continue;
        }
        const auto theirs = readCtdbSyndromeFile(reply.body, e.npar);
        bool matches = theirs.has_value();
        // Column 0's values in the file ([0 * npar + i]) must equal the entry's syndrome
        // attribute, which ties the file to this entry.
        for (uint32_t i = 0; matches && i < e.npar; ++i)
            matches = (*theirs)[i]
                == static_cast<uint16_t>(static_cast<uint8_t>(c.syndrome[2 * i])
                    | (static_cast<uint8_t>(c.syndrome[2 * i + 1]) << 8));
        if (!matches) {
            lastWhy = "entry " + e.id + ": its parity file does not fit the entry";
            continue;
        }
        // Takes the first e.npar of the 16 values in each column.
        std::vector<uint16_t> mine(size_t { kCtdbParityStride } * e.npar);
        for (uint32_t column = 0; column < kCtdbParityStride; ++column)
            for (uint32_t i = 0; i < e.npar; ++i)
                mine[size_t { column } * e.npar + i] = ours.values()[size_t { column } * kCtdbMaxNpar + i];
        CtdbDamage damage = locateCtdbDamage(mine, *theirs, e.npar, rows);
        // A result that is repairable but has no fixes means the syndromes agree while the
        // checksum differs, so this entry is not used.
        if (!damage.repairable || damage.fixes.empty()) {
            lastWhy = "entry " + e.id + " (confidence " + std::to_string(e.confidence) + "): "
                + (damage.repairable ? "its parity finds no damage, yet the checksums differ" : damage.why);
            continue;
        }

        // The second reading: the fixes applied, written to the copy, its checksum taken again.
        OutputFile wave, sheet;
        if (!wave.open(request.wave, request.overwrite))
            return fail(Status::Failed, request.wave.string() + ": " + wave.reason());
        const WavHeader header = makeWavHeader(static_cast<uint32_t>(samples * 4));
        wave.write(header.data(), header.size());
        std::vector<std::shared_ptr<CtdbTrackCrcs>> after;
        for (uint64_t s : trackSamples)
            after.push_back(std::make_shared<CtdbTrackCrcs>(s));
        std::vector<uint64_t> trackStarts { 0 };
        for (uint64_t s : trackSamples)
            trackStarts.push_back(trackStarts.back() + s);
        size_t next = 0;
        for (uint32_t done = 0; done < sectors;) {
            const uint32_t n = std::min(kChunkSectors, sectors - done);
            if (!readChunk(done, n))
                return fail(Status::Failed, "the image could not be read whole the second time");
            // A sector is 588 * 2 words, so the chunk covers words [firstWord, endWord).
            const uint64_t firstWord = uint64_t { done } * kSamplesPerSector * 2;
            const uint64_t endWord = firstWord + uint64_t { n } * kSamplesPerSector * 2;
            // The fixes are sorted by word, so one cursor advances through them across all chunks.
            for (; next < damage.fixes.size() && damage.fixes[next].word < endWord; ++next) {
                const CtdbFix& fix = damage.fixes[next];
                uint8_t* p = buffer.data() + (fix.word - firstWord) * 2;
                const uint16_t old = static_cast<uint16_t>(p[0] | (p[1] << 8));
                const uint16_t now = old ^ fix.flip;
                p[0] = static_cast<uint8_t>(now);
                p[1] = static_cast<uint8_t>(now >> 8);
                const uint64_t sample = fix.word / 2;
                // upper_bound minus one gives the last track starting at or before the sample:
                // sample 20000 with starts {0, 35280, ...} gives k = 0. An even word is channel 0
                // and an odd word channel 1.
                const size_t k
                    = static_cast<size_t>(std::upper_bound(trackStarts.begin(), trackStarts.end(), sample)
                        - trackStarts.begin() - 1);
                result.changes.push_back({ disc->tracks[audio[k]].number, sample - trackStarts[k],
                    static_cast<int>(fix.word % 2), static_cast<int16_t>(old), static_cast<int16_t>(now) });
            }
            feedCrcs(after, uint64_t { done } * kSamplesPerSector, size_t { n } * VLR_SECTOR_SIZE);
            wave.write(buffer.data(), size_t { n } * VLR_SECTOR_SIZE);
            done += n;
            // The second reading fills the second half of the progress scale.
            if (!report(uint64_t { sectors } + done, 2 * uint64_t { sectors })) {
                wave.discard();
                return fail(Status::Cancelled, "cancelled");
            }
        }
        const std::optional<uint32_t> repaired = discCrc(after);
        // A copy whose checksum differs from the entry's is discarded, its changes are forgotten,
        // and the next candidate is tried.
        if (!repaired || *repaired != e.crc32) {
            wave.discard();
            lastWhy = "entry " + e.id + ": the repaired audio does not give the entry's checksum";
            result.changes.clear();
            continue;
        }
        const std::string text = sheetText(request.wave.filename().string(), *disc, audio, e.id);
        // The wave is finished, the sheet written and finished, and both committed; any failure
        // discards both. The sheet's reason decides which file the message names.
        if (!wave.finish() || !sheet.open(request.sheet, request.overwrite)
            || !sheet.write(text.data(), text.size()) || !sheet.finish() || !wave.commit()
            || !sheet.commit()) {
            const bool sheetFailed = !sheet.reason().empty();
            wave.discard();
            sheet.discard();
            return fail(Status::Failed,
                (sheetFailed ? request.sheet.string() + ": " + sheet.reason()
                             : request.wave.string() + ": " + wave.reason()));
        }
        result.status = Status::Repaired;
        result.entryId = e.id;
        result.confidence = e.confidence;
        result.npar = e.npar;
        return result;
    }
    // Every candidate failed, so the reason for the last one is reported.
    return fail(Status::NotRepairable, lastWhy);
}

} // namespace vlr::verify

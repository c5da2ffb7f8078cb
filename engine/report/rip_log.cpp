/*
 * Builds the plain-text rip log from a verified rip result and its drive context. ripLogText
 * writes a header (drive, offset, mode, disc ids, database answers), then one block per track,
 * then the lines from summaryLine and ctdbSummaryLine. The helpers above it format single values:
 * msf shows times as minutes:seconds.frames, hex8 shows CRCs, and sectorsLine lists a track's
 * sector addresses through sectorRanges. Nothing here reads a drive or a file; each number comes
 * from the result or from the facts read before the rip.
 */
#include "report/rip_log.h"

#include "build_settings.h"

#include <algorithm>
#include <cstdio>

namespace vlr::report {

namespace {

using namespace vlr::verify;

// Zero-padded to eight upper-case hex digits, so every CRC in the log has the same width.
std::string hex8(uint32_t v)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// 75 sectors per second and 4500 per minute; for example, 4650 sectors gives 4650/4500 = 1 minute,
// 4650/75 = 62, which is 2 seconds after % 60, and 4650 % 75 = 0 frames, so "01:02.00".
std::string msf(uint32_t sectors)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u.%02u", sectors / 4500, sectors / 75 % 60, sectors % 75);
    return text;
}

std::string sectorsLine(const char* label, const std::vector<uint32_t>& sectors)
{
    std::string line = "  " + std::string(label);
    // Pads, or cuts, the indent and label to 16 columns so the counts of all labels line up.
    line.resize(16, ' ');
    if (sectors.empty())
        return line + "none\n";
    // The count is the vector's size as given, while the ranges after it come from a sorted,
    // de-duplicated copy.
    return line + std::to_string(sectors.size()) + (sectors.size() == 1 ? " sector: " : " sectors: ")
        + sectorRanges(sectors) + "\n";
}

const char* lookupText(const VerifiedRipResult& r)
{
    // A lookup that was never asked is reported as such, whatever its status field holds.
    if (!r.lookupAsked)
        return "not asked (no database address)";
    switch (r.lookup.status) {
    case ArLookup::Status::Found:
        return "found";
    case ArLookup::Status::NotInDatabase:
        return "disc not in database";
    case ArLookup::Status::Failed:
        break;
    }
    return "lookup failed";
}

std::string statusText(TrackStatus status)
{
    switch (status) {
    case TrackStatus::Done:
        return "done";
    case TrackStatus::Failed:
        return "FAILED";
    case TrackStatus::Cancelled:
        return "cancelled";
    // Pending and Running both fall through to "not ripped": a track that never finished has no
    // result to show.
    case TrackStatus::Pending:
    case TrackStatus::Running:
        break;
    }
    return "not ripped";
}

// What the disc says of a track beyond its address: ISRC, where its pregap (INDEX 00) begins, its flags.
std::string factsLines(const TrackFacts& f)
{
    // Each part is written only when known, so a track without ISRC, pregap or flags adds no lines
    // at all.
    std::string text;
    if (!f.isrc.empty())
        text += "  ISRC          " + f.isrc + "\n";
    if (f.pregapStart)
        text += "  Pregap from   " + std::to_string(*f.pregapStart) + " (" + msf(*f.pregapStart) + ")\n";
    // The flags are written in the fixed order DCP, 4CH, PRE, each with a leading blank.
    std::string flags;
    if (f.copyPermitted)
        flags += " DCP";
    if (f.fourChannel)
        flags += " 4CH";
    if (f.preEmphasis)
        flags += " PRE";
    if (!flags.empty())
        text += "  Flags        " + flags + "\n";
    return text;
}

} // namespace

std::string sectorRanges(const std::vector<uint32_t>& sectors)
{
    // Works on a sorted copy with duplicates removed, so input order and repeats never change the
    // text.
    std::vector<uint32_t> sorted = sectors;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string text;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        // A run grows only while the next address is exactly one more; {20, 12, 13, 14, 13}
        // becomes "12-14 (00:00.12), 20 (00:00.20)", and each run shows the time of its first
        // address.
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(sorted[i]);
        if (j > i)
            text += "-" + std::to_string(sorted[j]);
        text += " (" + msf(sorted[i]) + ")";
        i = j + 1;
    }
    return text;
}

std::string summaryLine(const VerifiedRipResult& r)
{
    size_t accurate = 0, notAccurate = 0, unknown = 0, failed = 0, hidden = 0;
    for (const auto& t : r.tracks) {
        // Track 0 is the hidden audio: done sets hidden to 1, otherwise it counts once among the
        // tracks not ripped.
        if (t.track == 0) { // the hidden audio: nothing to compare, named on its own below
            hidden = t.status == TrackStatus::Done ? 1 : 0;
            failed += 1 - hidden;
            continue;
        }
        // A track that did not finish is counted as not ripped and never reaches the verdict
        // tally.
        if (t.status != TrackStatus::Done) {
            ++failed;
            continue;
        }
        if (t.ar.verdict == ArVerdict::Accurate)
            ++accurate;
        else if (t.ar.verdict == ArVerdict::NotAccurate)
            ++notAccurate;
        else
            ++unknown;
    }
    // n counts only real tracks, so the hidden audio never enters "x of n tracks accurate".
    size_t n = 0;
    for (const auto& t : r.tracks)
        n += t.track != 0 ? 1 : 0;
    std::string line;
    if (r.status == RunStatus::Cancelled)
        line = "Rip cancelled; ";
    else if (r.status == RunStatus::Failed)
        line = "Rip FAILED (" + r.error + "); ";
    if (accurate == n)
        line += "all " + std::to_string(n) + (n == 1 ? " track" : " tracks") + " accurate";
    else
        line += std::to_string(accurate) + " of " + std::to_string(n) + " tracks accurate";
    if (notAccurate)
        line += ", " + std::to_string(notAccurate) + " NOT accurate";
    if (unknown)
        line += ", " + std::to_string(unknown) + " not verified (not in database or not checked)";
    if (hidden)
        line += ", hidden audio as track 0";
    if (failed)
        line += ", " + std::to_string(failed) + " not ripped";
    const uint64_t unreadable = r.unreadableSectors();
    // Unstable sectors are summed over the tracks here, while unreadable ones come from the
    // result's own count.
    size_t unstable = 0;
    bool mismatch = false;
    for (const auto& t : r.tracks) {
        unstable += t.read.unstable.size();
        mismatch |= t.testMismatch();
    }
    line += "; " + std::to_string(unreadable) + " unreadable, " + std::to_string(unstable)
        + " unstable sectors";
    if (mismatch)
        line += "; test and copy CRCs differ";
    // Why no track could be checked, once, rather than "not checked" on every line.
    if (r.lookupAsked && r.lookup.status == ArLookup::Status::Failed && r.status != RunStatus::Cancelled
        && !r.lookup.error.empty())
        line += std::string("; AccurateRip database ")
            + (r.lookup.reached ? "answer unusable: " : "not reachable: ") + r.lookup.error;
    return line;
}

std::string ctdbSummaryLine(const VerifiedRipResult& r)
{
    // Returns an empty string when the CUETools database was not asked, so callers can leave out
    // the whole line.
    if (!r.ctdbAsked)
        return "";
    std::string line = "CTDB: ";
    const CtdbLookup& l = r.ctdbLookup;
    // A cancelled run shows the description even if its lookup failed; the reason is written only
    // for a run that went on.
    if (l.status == CtdbLookup::Status::Failed && r.status != RunStatus::Cancelled)
        line += std::string(l.reached ? "answer unusable: " : "not reachable: ")
            + (l.error.empty() ? std::string("no answer") : l.error);
    else
        line += describe(r.ctdb);
    size_t n = 0, accurate = 0, verified = 0;
    for (const auto& t : r.tracks) {
        if (t.track == 0)
            continue;
        ++n;
        accurate += t.ctdb.verdict == CtdbVerdict::Accurate ? 1 : 0;
        // verified counts the tracks whose verified() holds, independent of the CTDB verdict
        // counted on the line above.
        verified += t.verified() ? 1 : 0;
    }
    if (l.status == CtdbLookup::Status::Found)
        line += ", " + std::to_string(accurate) + " of " + std::to_string(n) + " tracks";
    return line + "; " + std::to_string(verified) + " of " + std::to_string(n) + " tracks verified";
}

std::string ripLogText(const VerifiedRipResult& r, const LogContext& context)
{
    std::string text = "Vellora " VELLORA_VERSION_TEXT " rip log\n";
    text += "Date:           " + context.date + "\n";
    text += "Drive:          " + std::string(1, static_cast<char>(context.drive)) + ": " + context.drivePath
        + "\n";
    // Only a positive offset gets an explicit "+"; a negative one carries its own "-", and zero is
    // written bare.
    text += "Read offset:    " + std::string(r.offset > 0 ? "+" : "") + std::to_string(r.offset)
        + " samples\n";
    text += "Read mode:      " + std::string(modeName(r.mode));
    if (r.mode == ReadMode::Verify)
        text += " (burst, then secure re-reads of tracks the database does not confirm)";
    text += "\nSecure reads:   " + (r.reader.empty() ? std::string("none needed") : r.reader) + "\n";
    // The disc line appears only when ids were computed; the freedb id is written here in
    // lower-case hex.
    if (r.ids) {
        char freedb[12];
        std::snprintf(freedb, sizeof freedb, "%08x", r.ids->freedb);
        text += "Disc:           " + std::to_string(r.ids->audioTracks) + " audio tracks, freedb id " + freedb
            + ", AccurateRip id " + r.ids->name() + "\n";
    }
    if (!context.facts.catalog.empty())
        text += "Catalog:        " + context.facts.catalog + "\n";
    text += "AccurateRip:    " + std::string(lookupText(r));
    if (r.lookup.status == ArLookup::Status::Found)
        text += ", " + std::to_string(r.lookup.chunks.size()) + " entries";
    // A lookup error is shown in parentheses whenever one was recorded, even after a found answer.
    if (r.lookupAsked && !r.lookup.error.empty())
        text += " (" + r.lookup.error + ")";
    if (r.lookupAsked)
        text += "\n                " + r.lookup.url;
    text += "\n";
    if (r.ctdbAsked) {
        const CtdbLookup& l = r.ctdbLookup;
        text += "CTDB:           ";
        if (l.status == CtdbLookup::Status::Found) {
            text += "found, " + std::to_string(l.entries.size())
                + (l.entries.size() == 1 ? " entry" : " entries") + ", confidence "
                + std::to_string(r.ctdb.total) + "\n";
            text
                += "CTDB disc CRC:  " + (r.ctdbCrc ? hex8(*r.ctdbCrc) : std::string("(not every track read)"))
                + "  " + describe(r.ctdb) + "\n";
        } else if (l.status == CtdbLookup::Status::NotInDatabase)
            text += "disc not in database\n";
        else
            text += "lookup failed" + (l.error.empty() ? std::string() : " (" + l.error + ")") + "\n";
        text += "                " + l.url + "\n";
    }
    if (r.hiddenTrackSectors > 0) {
        // The hidden audio counts as ripped when the results hold a track 0 entry, whatever that
        // entry's status.
        const bool ripped
            = std::any_of(r.tracks.begin(), r.tracks.end(), [](const auto& t) { return t.track == 0; });
        text += "Hidden audio:   " + msf(r.hiddenTrackSectors) + " before track 1 "
            + (ripped ? "(ripped as track 0; not part of AccurateRip)" : "(not ripped)") + "\n";
    }

    for (const auto& t : r.tracks) {
        char head[32];
        std::snprintf(head, sizeof head, "\nTrack %2u  ", t.track);
        text += head + t.path.string() + "\n";
        text += "  Status        " + statusText(t.status) + (t.error.empty() ? "" : " (" + t.error + ")")
            + "\n";
        // Facts are keyed by track number, and track 0 is skipped so the hidden audio never shows
        // track data.
        if (const auto f = context.facts.tracks.find(t.track);
            f != context.facts.tracks.end() && t.track != 0)
            text += factsLines(f->second);
        // CRCs and verdicts exist only for tracks that were read, including those cancelled
        // partway; failed or pending tracks skip to the sector lines.
        if (t.status == TrackStatus::Done || t.status == TrackStatus::Cancelled) {
            text += "  Read          " + std::string(t.read.secure ? "secure" : "burst") + "\n";
            text += "  Copy CRC      " + hex8(t.copyCrc) + "\n";
            if (t.read.testCrc)
                text += "  Test CRC      " + hex8(*t.read.testCrc)
                    + (*t.read.testCrc == t.copyCrc   ? ""
                            : t.read.repaired.empty() ? "  MISMATCH"
                                                      : "  (differs: repaired sectors)")
                    + "\n";
            text += "  AccurateRip   v1 " + hex8(t.arV1) + "  v2 " + hex8(t.arV2) + "  " + describe(t.ar)
                + "\n";
            if (r.ctdbAsked && t.track != 0)
                text += "  CTDB          " + (t.ctdbCrc ? hex8(*t.ctdbCrc) : std::string("--------")) + "  "
                    + describe(t.ctdb) + "\n";
        }
        text += sectorsLine("Unreadable", t.read.unreadable);
        text += sectorsLine("Unstable", t.read.unstable);
        // Repaired sectors are listed only for secure reads.
        if (t.read.secure)
            text += sectorsLine("Repaired", t.read.repaired);
        // Printed only when an earlier burst read and its copy CRC were both kept, that is, when
        // the track was read again.
        if (t.firstRead && t.firstCopyCrc) {
            text += "  First read    burst, copy CRC " + hex8(*t.firstCopyCrc) + ", "
                + (t.firstAr ? describe(*t.firstAr) : std::string("not checked")) + ", "
                + std::to_string(t.firstRead->unreadable.size())
                + " unreadable sectors; read again securely\n";
        }
    }
    text += "\nSummary: " + summaryLine(r) + "\n";
    if (r.ctdbAsked)
        text += "         " + ctdbSummaryLine(r) + "\n";
    return text;
}

} // namespace vlr::report

#include "report/cue_sheet.h"

#include "build_settings.h"

#include <algorithm>
#include <cstdio>

namespace vlr::report {

namespace {

std::string msf(uint32_t sectors)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", sectors / 4500, sectors / 75 % 60, sectors % 75);
    return text;
}

// A cue sheet has no escapes: double quotes become single ones, line breaks blanks.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? '\'' : (c == '\n' || c == '\r') ? ' ' : c;
    return out + "\"";
}

// An enhanced CD's data track lies this far after the audio: lead-out 6750, lead-in 4500, pregap 150.
constexpr uint32_t kSessionGap = 11400;

std::string fileType(const std::filesystem::path& file)
{
    return file.extension() == ".mp3" ? "MP3" : "WAVE";
}

} // namespace

std::string cueSheetText(const std::vector<CueTrack>& tracks, const verify::DiscLayout& disc,
    const DiscFacts& facts, const meta::DiscMetadata& metadata, uint32_t freedbId)
{
    char id[16];
    std::snprintf(id, sizeof id, "%08X", freedbId);
    std::string text = "REM DISCID " + std::string(id) + "\n";
    if (!metadata.genre.empty())
        text += "REM GENRE " + quoted(metadata.genre) + "\n";
    if (metadata.year > 0)
        text += "REM DATE " + std::to_string(metadata.year) + "\n";
    text += "REM COMMENT \"Vellora " VELLORA_VERSION_TEXT "\"\n";
    // An enhanced CD's data track follows the audio in a session of its own and is not ripped; its length
    // gives a reader the disc's true lead-out. The last audio track's file runs up to the data track, so
    // it ends with the gap between the sessions: REM SESSIONGAP says how much of it (readers that know
    // only REM DATATRACKLENGTH place the data track that much later).
    const auto& all = disc.tracks;
    const bool lastAudioRipped
        = all.size() > 1 && !tracks.empty() && tracks.back().number == all[all.size() - 2].number;
    if (lastAudioRipped && !all.back().audio && all[all.size() - 2].audio
        && disc.leadout > all.back().start) {
        const uint32_t dataStart = all.back().start;
        const uint32_t audioEnd
            = std::max(all[all.size() - 2].start, dataStart - std::min(dataStart, kSessionGap));
        text += "REM DATATRACKLENGTH " + msf(disc.leadout - dataStart) + "\n";
        text += "REM SESSIONGAP " + msf(dataStart - audioEnd) + "\n";
    }
    const std::string catalog = !metadata.catalog.empty() ? metadata.catalog : facts.catalog;
    if (!catalog.empty())
        text += "CATALOG " + catalog + "\n";
    if (!metadata.albumArtist.empty())
        text += "PERFORMER " + quoted(metadata.albumArtist) + "\n";
    if (!metadata.album.empty())
        text += "TITLE " + quoted(metadata.album) + "\n";

    for (size_t i = 0; i < tracks.size(); ++i) {
        const CueTrack& t = tracks[i];
        if (t.number == 0) {
            // The hidden audio's file holds track 1's INDEX 00; the database has no checksums for it.
            text += "REM HIDDEN_AUDIO " + msf(disc.tracks.front().start) + " not part of AccurateRip\n";
            if (i + 1 < tracks.size() && tracks[i + 1].number == 1)
                text += "FILE " + quoted(t.file.filename().string()) + " " + fileType(t.file) + "\n";
            continue;
        }
        const CueTrack* previous = i > 0 && tracks[i - 1].number + 1 == t.number ? &tracks[i - 1] : nullptr;
        auto factsIt = facts.tracks.find(t.number);
        const TrackFacts trackFacts = factsIt != facts.tracks.end() ? factsIt->second : TrackFacts {};
        const meta::TrackMetadata* meta = metadata.track(static_cast<int>(t.number));

        // The gap before INDEX 01: inside the previous track's file when that was ripped, else as
        // a PREGAP (silence) of its length. Before track 1 that is hidden audio: in track 0's file when
        // it was ripped, else left out.
        uint32_t gapStart = trackFacts.pregapStart.value_or(t.start);
        if (t.number == disc.tracks.front().number)
            gapStart = 0;
        const uint32_t gap = t.start - std::min(gapStart, t.start);
        const bool indexZero = gap > 0 && previous;
        const std::string fileLine
            = "FILE " + quoted(t.file.filename().string()) + " " + fileType(t.file) + "\n";
        if (!indexZero)
            text += fileLine;
        char number[8];
        std::snprintf(number, sizeof number, "%02u", t.number);
        text += "  TRACK " + std::string(number) + " AUDIO\n";
        if (meta && !meta->title.empty())
            text += "    TITLE " + quoted(meta->title) + "\n";
        if (meta && !meta->artist.empty())
            text += "    PERFORMER " + quoted(meta->artist) + "\n";
        if (meta && !meta->composer.empty())
            text += "    SONGWRITER " + quoted(meta->composer) + "\n";
        const std::string isrc = meta && !meta->isrc.empty() ? meta->isrc : trackFacts.isrc;
        if (!isrc.empty())
            text += "    ISRC " + isrc + "\n";
        std::string flags;
        if (trackFacts.copyPermitted)
            flags += " DCP";
        if (trackFacts.fourChannel)
            flags += " 4CH";
        if (trackFacts.preEmphasis)
            flags += " PRE";
        if (!flags.empty())
            text += "    FLAGS" + flags + "\n";

        if (indexZero) {
            text += "    INDEX 00 " + msf(gapStart - previous->start) + "\n";
            text += fileLine;
        } else if (gap > 0) {
            text += "    PREGAP " + msf(gap) + "\n";
        }
        text += "    INDEX 01 00:00:00\n";
    }
    return text;
}

} // namespace vlr::report

// Cue sheets: FILE (raw bins, or WAVE / FLAC / AIFF files decoded to CD audio) / TRACK / INDEX / PREGAP /
// POSTGAP for the layout; FLAGS as the tracks' control bits; TITLE / PERFORMER / SONGWRITER / CATALOG / ISRC
// and the disc's REM GENRE / DATE / DISCID / COMMENT kept as its text; the other metadata commands are
// skipped. A data track last with no INDEX 01 (and no file of its own) is an enhanced CD's second session
// as rippers write it: placed kSessionGap after the audio, its length taken from REM DATATRACKLENGTH (which
// alone, on a sheet of audio tracks, says the same). REM SESSIONGAP: the last file already ends with that
// much of the gap (this program's rips keep a track's whole span up to the next track).
#include "sheets.h"

#include "image_limits.h"
#include "sheet_lexer.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tavik::image {

namespace {

struct CueFile {
    int bin = -1;
    bool motorola = false;
    uint64_t start = 0; // sectors: where this file's data begins in all files' data, concatenated
    uint64_t sectors = 0; // whole sectors it holds
};

struct Position {
    size_t file = 0;
    uint32_t sector = 0; // within that file
};

struct CueTrack {
    int number = 0;
    bool audio = true;
    bool raw = true; // 2352-byte sectors; a cooked data track is only valid without a file (see above)
    std::optional<uint8_t> control; // FLAGS
    size_t files = 0; // FILE commands before the TRACK
    uint32_t pregap = 0; // PREGAP: zeros before the track's data
    uint32_t postgap = 0;
    bool sawIndex = false;
    std::optional<Position> index0, index1;
    int line = 0;
};

const std::map<std::string, bool, std::less<>>& metadataCommands()
{
    static const std::map<std::string, bool, std::less<>> names = { { "REM", true }, { "TITLE", true },
        { "PERFORMER", true }, { "SONGWRITER", true }, { "CATALOG", true }, { "ISRC", true },
        { "CDTEXTFILE", true }, { "ARRANGER", true }, { "COMPOSER", true }, { "MESSAGE", true },
        { "DISC_ID", true }, { "UPC_EAN", true }, { "GENRE", true } };
    return names;
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

class CueParser {
public:
    CueParser(const std::string& folder, ImagePlan& plan, std::string& error)
        : folder_(folder)
        , plan_(plan)
        , error_(error)
    { }

    bool parse(const std::vector<Token>& tokens)
    {
        for (size_t i = 0; i < tokens.size();) {
            size_t j = i;
            while (j < tokens.size() && tokens[j].line == tokens[i].line)
                ++j;
            const std::vector<Token> line(
                tokens.begin() + static_cast<long>(i), tokens.begin() + static_cast<long>(j));
            i = j;
            line_ = line.front().line;
            if (!command(line))
                return false;
        }
        if (tracks_.empty())
            return fail("no TRACK in the sheet");
        return build();
    }

    // The disc-level REM lines (those before the first TRACK); the others carry nothing we keep.
    void remarks(const std::vector<Token>& lines, int firstTrackLine)
    {
        for (const Token& line : lines) {
            if (firstTrackLine > 0 && line.line > firstTrackLine)
                break;
            const size_t blank = line.text.find_first_of(" \t");
            if (blank == std::string::npos)
                continue;
            const std::string key = upper(line.text.substr(0, blank));
            std::string value = line.text.substr(line.text.find_first_not_of(" \t", blank));
            if (!value.empty() && value.front() == '"')
                value.erase(0, 1);
            if (!value.empty() && value.back() == '"')
                value.pop_back();
            value = sheetText(value);
            if (key == "GENRE")
                plan_.text.genre = value;
            else if (key == "DATE")
                plan_.text.date = value;
            else if (key == "COMMENT")
                plan_.text.comment = value;
            else if (key == "DISCID" && isCode(value, 8, false))
                plan_.text.discId = value;
            else if (key == "DATATRACKLENGTH")
                dataTrackLength_ = parseMsf(value);
            else if (key == "SESSIONGAP")
                gapHeld_ = std::min(parseMsf(value).value_or(0), kSessionGap);
        }
    }

private:
    bool fail(const std::string& why)
    {
        error_ = line_ > 0 ? "line " + std::to_string(line_) + ": " + why : why;
        return false;
    }

    bool command(const std::vector<Token>& w)
    {
        const std::string name = w[0].quoted ? "" : upper(w[0].text);
        if (name == "FILE")
            return fileCommand(w);
        if (name == "TRACK")
            return trackCommand(w);
        if (name == "INDEX")
            return indexCommand(w);
        if (name == "PREGAP" || name == "POSTGAP")
            return gapCommand(w, name == "PREGAP");
        if (name == "FLAGS")
            return flagsCommand(w);
        if (name == "TITLE" || name == "PERFORMER" || name == "SONGWRITER" || name == "CATALOG"
            || name == "ISRC")
            return textCommand(name, w);
        if (metadataCommands().count(name))
            return true;
        return fail("unknown command \"" + w[0].text.substr(0, 40) + "\"");
    }

    // Text is data only: a malformed text command is skipped, never a reason to refuse the disc.
    bool textCommand(const std::string& name, const std::vector<Token>& w)
    {
        if (w.size() < 2)
            return true;
        std::string value = w[1].text;
        for (size_t k = 2; k < w.size(); ++k)
            value += " " + w[k].text; // unquoted words with blanks, as written
        value = sheetText(value);
        TextEntry& entry = tracks_.empty() ? plan_.text.disc : plan_.text.tracks[tracks_.back().number];
        if (name == "TITLE")
            entry.title = value;
        else if (name == "PERFORMER")
            entry.performer = value;
        else if (name == "SONGWRITER")
            entry.songwriter = value;
        else if (name == "CATALOG" && tracks_.empty() && isCode(value, 13, true))
            plan_.text.catalog = value;
        else if (name == "ISRC" && !tracks_.empty() && isCode(value, 12, false))
            entry.isrc = value;
        return true;
    }

    // Flags are data too: unknown words are passed over. SCMS (serial copy management) has no TOC bit.
    bool flagsCommand(const std::vector<Token>& w)
    {
        if (tracks_.empty())
            return true;
        uint8_t control = 0;
        for (size_t k = 1; k < w.size(); ++k) {
            const std::string flag = upper(w[k].text);
            if (flag == "DCP")
                control |= kControlCopyPermitted;
            else if (flag == "PRE")
                control |= kControlPreEmphasis;
            else if (flag == "4CH")
                control |= kControlFourChannel;
        }
        tracks_.back().control = control;
        return true;
    }

    bool fileCommand(const std::vector<Token>& w)
    {
        if (w.size() < 3)
            return fail("FILE needs a name and a type");
        // Unquoted names with blanks occur in the wild: everything between FILE and the type is the name.
        std::string name = w[1].text;
        for (size_t k = 2; k + 1 < w.size(); ++k)
            name += " " + w[k].text;
        const std::string type = upper(w.back().text);
        const bool raw = type == "BINARY" || type == "MOTOROLA";
        // Ripping tools write FLAC files as WAVE or FLAC; the file's own signature decides which.
        if (!raw && type != "WAVE" && type != "FLAC" && type != "AIFF")
            return fail("file type " + w.back().text.substr(0, 20)
                + " is not supported (BINARY, MOTOROLA, WAVE, FLAC or AIFF)");
        CueFile file;
        file.motorola = type == "MOTOROLA";
        file.bin = plan_.openBin(folder_, name, error_, raw ? FileKind::Raw : FileKind::Audio);
        if (file.bin < 0)
            return fail(error_);
        file.sectors = wholeSectors(plan_.files[static_cast<size_t>(file.bin)]);
        file.start = files_.empty() ? 0 : files_.back().start + files_.back().sectors;
        if (file.start + file.sectors > kMaxDiscSectors)
            return fail("the bin files hold more than a CD");
        files_.push_back(file);
        return true;
    }

    bool trackCommand(const std::vector<Token>& w)
    {
        if (files_.empty())
            return fail("TRACK before any FILE");
        if (w.size() != 3)
            return fail("TRACK needs a number and a mode");
        const auto number = parseNumber(w[1].text, 99);
        if (!number || *number < 1)
            return fail("track number \"" + w[1].text.substr(0, 20) + "\" outside 1..99");
        if (tracks_.size() >= kMaxTracks)
            return fail("more than 99 tracks");
        if (!tracks_.empty() && static_cast<int>(*number) != tracks_.back().number + 1)
            return fail("track numbers are not consecutive");
        if (!closeTrack())
            return false;
        const std::string mode = upper(w[2].text);
        CueTrack track;
        track.number = static_cast<int>(*number);
        track.line = line_;
        track.files = files_.size();
        if (mode == "AUDIO") {
            track.audio = true;
        } else if (mode == "MODE1/2352" || mode == "MODE2/2352" || mode == "CDI/2352") {
            track.audio = false;
        } else if (mode == "MODE1/2048" || mode == "MODE2/2048" || mode == "MODE2/2324"
            || mode == "MODE2/2336" || mode == "CDI/2336") {
            track.audio = false;
            track.raw = false;
        } else {
            return fail("track mode " + w[2].text.substr(0, 20)
                + " is not supported (AUDIO, MODE1/2352, MODE2/2352; other data modes only for a data "
                  "track with no INDEX)");
        }
        tracks_.push_back(track);
        return true;
    }

    // A track without INDEX 01 is only valid as the last one, a data track after audio (see the top).
    bool closeTrack(bool last = false)
    {
        if (tracks_.empty() || tracks_.back().index1)
            return true;
        const CueTrack& t = tracks_.back();
        const bool sessionTwo = last && !t.audio && !t.sawIndex && t.pregap == 0 && t.postgap == 0
            && tracks_.size() > 1 && tracks_[tracks_.size() - 2].audio && t.files == files_.size();
        if (!sessionTwo)
            return fail("track " + std::to_string(t.number) + " has no INDEX 01");
        return true;
    }

    bool indexCommand(const std::vector<Token>& w)
    {
        if (tracks_.empty())
            return fail("INDEX outside a TRACK");
        if (w.size() != 3)
            return fail("INDEX needs a number and a time");
        const auto number = parseNumber(w[1].text, 99);
        const auto sector = parseMsf(w[2].text);
        if (!number)
            return fail("bad index number \"" + w[1].text.substr(0, 20) + "\"");
        if (!sector)
            return fail("bad time \"" + w[2].text.substr(0, 20) + "\" (mm:ss:ff)");
        CueTrack& track = tracks_.back();
        if (!track.raw)
            return fail("track " + std::to_string(track.number)
                + ": data sectors other than 2352 bytes in a file are not supported");
        track.sawIndex = true;
        const Position pos { files_.size() - 1, *sector };
        const CueFile& file = files_.back();
        // An INDEX 00 may sit at the very end of a file when INDEX 01 opens the next one.
        const uint64_t limit = *number == 0 ? file.sectors : file.sectors - (file.sectors ? 1 : 0);
        if (*sector > limit || file.sectors == 0)
            return fail("INDEX " + w[1].text + " lies past the end of the bin file's data");
        const uint64_t at = absolute(pos);
        if (!positions_.empty() && at < positions_.back())
            return fail("addresses go backwards");
        if (*number == 0) {
            if (track.index0 || track.index1)
                return fail("INDEX 00 must come first in its track");
            track.index0 = pos;
        } else if (*number == 1) {
            if (track.index1)
                return fail("a second INDEX 01 in track " + std::to_string(track.number));
            track.index1 = pos;
            if (tracks_.size() > 1 && at <= absolute(*tracks_[tracks_.size() - 2].index1))
                return fail("addresses go backwards");
        } else if (!track.index1) {
            return fail("INDEX " + w[1].text + " before INDEX 01");
        }
        positions_.push_back(at);
        return true;
    }

    bool gapCommand(const std::vector<Token>& w, bool pre)
    {
        if (tracks_.empty())
            return fail(w[0].text + " outside a TRACK");
        if (w.size() != 2)
            return fail(w[0].text + " needs a time");
        const auto sectors = parseMsf(w[1].text);
        if (!sectors)
            return fail("bad time \"" + w[1].text.substr(0, 20) + "\" (mm:ss:ff)");
        CueTrack& track = tracks_.back();
        if (pre && track.sawIndex)
            return fail("PREGAP after an INDEX");
        (pre ? track.pregap : track.postgap) = *sectors;
        return true;
    }

    uint64_t absolute(const Position& p) const { return files_[p.file].start + p.sector; }

    // Copies data [from, to) (in all files' concatenated sectors) to the disc, split at file borders.
    void copyData(uint64_t from, uint64_t to, bool audio)
    {
        for (const CueFile& f : files_) {
            const uint64_t a = std::max(from, f.start), b = std::min(to, f.start + f.sectors);
            if (a < b)
                plan_.addData(
                    f.bin, (a - f.start) * kSectorBytes, static_cast<uint32_t>(b - a), audio && f.motorola);
        }
    }

    bool build()
    {
        line_ = 0;
        if (!closeTrack(true))
            return false;
        // The second session's data track (no INDEX 01) is laid out after the audio.
        const bool sessionTwo = !tracks_.back().index1;
        const size_t held = tracks_.size() - (sessionTwo ? 1 : 0);
        const uint64_t total = files_.back().start + files_.back().sectors;
        uint64_t gaps = dataTrackLength_ ? uint64_t { kSessionGap } + *dataTrackLength_ : 0;
        for (const auto& t : tracks_)
            gaps += uint64_t { t.pregap } + t.postgap;
        if (total + gaps > kMaxDiscSectors)
            return fail("the disc would be longer than a CD");
        if (absolute(*tracks_[held - 1].index1) >= total)
            return fail("the last track starts past the end of the data");
        uint64_t copied = 0;
        for (size_t t = 0; t < held; ++t) {
            const CueTrack& track = tracks_[t];
            const uint64_t first = absolute(track.index0 ? *track.index0 : *track.index1);
            // Data before this track's first index belongs to the previous one (to track 1 on the first
            // pass).
            copyData(copied, first, tracks_[t ? t - 1 : 0].audio);
            copied = first;
            plan_.addZeros(t ? tracks_[t - 1].postgap : 0);
            // INDEX 00 opens the gap, whether the sheet holds it (INDEX 00) or not (PREGAP).
            const uint32_t gapStart = plan_.end();
            plan_.addZeros(track.pregap);
            const uint64_t lba = plan_.end() + absolute(*track.index1) - first;
            TocTrack toc { static_cast<uint8_t>(track.number), !track.audio, static_cast<uint32_t>(lba) };
            if (gapStart < lba && (track.pregap > 0 || track.index0))
                toc.index0 = gapStart;
            toc.control = track.control;
            plan_.layout.tracks.push_back(toc);
        }
        copyData(copied, total, tracks_[held - 1].audio);
        plan_.addZeros(tracks_[held - 1].postgap);
        // REM DATATRACKLENGTH on a sheet of audio tracks alone says the same: a data track follows.
        const int lastAudio = tracks_[held - 1].number;
        const bool impliedData = !sessionTwo && dataTrackLength_ && tracks_[held - 1].audio && lastAudio < 99;
        if ((sessionTwo || impliedData) && dataTrackLength_ && *dataTrackLength_ > 0) {
            // Neither the data track nor (unless the last file holds it: REM SESSIONGAP) the gap is in the
            // image: both read as zeros.
            const uint32_t gap = kSessionGap - std::min(gapHeld_, plan_.end());
            const uint32_t lba = plan_.end() + gap;
            plan_.addZeros(gap + *dataTrackLength_);
            TocTrack toc { static_cast<uint8_t>(lastAudio + 1), true, lba };
            if (sessionTwo)
                toc.control = tracks_.back().control;
            plan_.layout.tracks.push_back(toc);
        } else if (sessionTwo) {
            // Without its length the disc's true lead-out is unknown: the disc reads as its audio session
            // alone, whose ids (and the MusicBrainz id of the whole disc) are still right.
            std::fprintf(stderr,
                "Tavik_DLL: data track %d has no length (REM DATATRACKLENGTH): reading the audio session "
                "only\n",
                tracks_.back().number);
            plan_.text.tracks.erase(tracks_.back().number);
        }
        plan_.layout.leadout = plan_.end();
        if (!sessionTwo && !impliedData)
            placeSecondSession(plan_, false);
        return true;
    }

    std::string folder_;
    ImagePlan& plan_;
    std::string& error_;
    std::vector<CueFile> files_;
    std::vector<CueTrack> tracks_;
    std::vector<uint64_t> positions_;
    std::optional<uint32_t> dataTrackLength_; // REM DATATRACKLENGTH
    uint32_t gapHeld_ = 0; // REM SESSIONGAP: sectors of the gap before the data track the last file ends with
    int line_ = 0;
};

} // namespace

bool parseCue(const std::string& text, const std::string& folder, ImagePlan& plan, std::string& error)
{
    LexOptions options;
    options.remLines = true;
    std::vector<Token> remarks;
    options.remOut = &remarks;
    const auto tokens = lex(text, options, error);
    if (!tokens)
        return false;
    int firstTrackLine = 0;
    for (const Token& t : *tokens)
        if (!t.quoted && same(t.text, "TRACK")) {
            firstTrackLine = t.line;
            break;
        }
    CueParser parser(folder, plan, error);
    parser.remarks(remarks, firstTrackLine);
    return parser.parse(*tokens);
}

} // namespace tavik::image

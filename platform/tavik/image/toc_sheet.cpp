// cdrdao .toc files: the statements cdrdao itself writes for audio CDs and mixed discs.
// Raw audio in a .toc is big-endian unless the FILE carries SWAP; a file named *.wav is WAVE.
// CATALOG, ISRC, the first language's CD_TEXT and the flags (COPY, PRE_EMPHASIS, FOUR_CHANNEL_AUDIO)
// become the disc's text and control bits. Data tracks in cooked modes (MODE1, MODE2_FORM_MIX, ...) are
// laid out by their length but never read: they read as zeros.
#include "sheets.h"

#include "image_limits.h"
#include "sheet_lexer.h"

#include <algorithm>

namespace tavik::image {

namespace {

// A frame of two 16-bit stereo samples takes 4 bytes, so a 2352-byte audio sector holds 588 of
// them; takeSectors counts plain-number lengths in these frames.
constexpr uint32_t kSamplesPerSector = kSectorBytes / 4;

// Bytes a sector of the mode takes in the file; 0 for an unknown mode.
uint32_t modeBytes(const std::string& mode)
{
    // Raw modes keep the whole sector in the file; cooked modes keep only part of it, and file()
    // lays those out as zeros.
    static const struct {
        const char* name;
        uint32_t bytes;
    } modes[] = { { "AUDIO", kSectorBytes }, { "MODE1_RAW", kSectorBytes }, { "MODE2_RAW", kSectorBytes },
        { "MODE0", 2336 }, { "MODE1", 2048 }, { "MODE2", 2336 }, { "MODE2_FORM1", 2048 },
        { "MODE2_FORM2", 2324 }, { "MODE2_FORM_MIX", 2336 } };
    // The match is on the whole word regardless of case, so "mode1" finds MODE1, and MODE1 never
    // matches MODE1_RAW.
    for (const auto& m : modes)
        if (same(mode, m.name))
            return m.bytes;
    return 0;
}

// Walks the lexed tokens once with the cursor i_, appending each track's sectors to plan_ as it
// goes and leaving the reason in error_ on failure. i_ is never reset, so each parser can run
// parse() once.
class TocParser {
public:
    TocParser(
        const std::vector<Token>& tokens, const std::string& folder, ImagePlan& plan, std::string& error)
        : t_(tokens)
        , folder_(folder)
        , plan_(plan)
        , error_(error)
    { }

    // Disc-type words and CATALOG are taken only before the first TRACK. After that, track()
    // consumes every statement up to the next TRACK, so a top-level CD_TEXT is reached only before
    // the first track; later ones become track text.
    bool parse()
    {
        while (!atEnd()) {
            if (is("TRACK")) {
                if (!track())
                    return false;
            } else if (plan_.layout.tracks.empty() && (is("CD_DA") || is("CD_ROM") || is("CD_ROM_XA"))) {
                // The disc type is skipped, because the layout is built from the tracks alone.
                ++i_;
            } else if (plan_.layout.tracks.empty() && is("CATALOG")) {
                ++i_;
                const auto catalog = takeString();
                if (!catalog)
                    return false;
                // A CATALOG that is not 13 digits is dropped without an error.
                if (isCode(*catalog, 13, true))
                    plan_.text.catalog = *catalog;
            } else if (is("CD_TEXT")) {
                if (!cdText(plan_.text.disc))
                    return false;
            } else {
                // Quoted strings and unknown words both end the parse here, with the word cut to
                // 40 characters.
                return fail("unexpected \"" + t_[i_].text.substr(0, 40) + "\"");
            }
        }
        if (plan_.layout.tracks.empty())
            return fail("no TRACK in the file");
        // The lead-out is the first sector after everything the tracks appended.
        plan_.layout.leadout = plan_.end();
        // lastCooked_ holds the final track's state here, because track() overwrites it for every
        // track.
        placeSecondSession(plan_, lastCooked_);
        return true;
    }

private:
    // Every statement check goes through is(), which never matches past the end or a quoted token,
    // so a quoted "TRACK" is text, not a keyword.
    bool atEnd() const { return i_ >= t_.size(); }
    bool is(const char* word) const { return !atEnd() && !t_[i_].quoted && same(t_[i_].text, word); }
    // Always returns false, so callers can write return fail(...).
    bool fail(const std::string& why)
    {
        // The line is the current token's line, or the last token's line once the cursor is past
        // the end; it is 0 when there are no tokens.
        const int line = atEnd() ? (t_.empty() ? 0 : t_.back().line) : t_[i_].line;
        error_ = "line " + std::to_string(line) + ": " + why;
        return false;
    }

    // The cursor advances only on success; on failure error_ is set and the token stays unread.
    std::optional<std::string> takeString()
    {
        if (atEnd() || !t_[i_].quoted) {
            fail("a quoted text was expected");
            return std::nullopt;
        }
        return t_[i_++].text;
    }

    // With named set, the keyword before the block is skipped first. The braces are counted from
    // the opening one, and quoted tokens are passed over so a "}" inside a string closes nothing.
    // For { a { b } } the depth goes 1, 2, 1, 0, and the cursor stops just after the last brace.
    bool skipBlock(bool named = true)
    {
        if (named)
            ++i_;
        if (atEnd() || t_[i_].text != "{" || t_[i_].quoted)
            return fail("CD_TEXT needs a { block }");
        int depth = 0;
        for (; !atEnd(); ++i_) {
            if (t_[i_].quoted)
                continue;
            if (t_[i_].text == "{")
                ++depth;
            else if (t_[i_].text == "}" && --depth == 0) {
                ++i_;
                return true;
            }
        }
        return fail("unterminated CD_TEXT block");
    }

    // CD_TEXT { LANGUAGE_MAP { ... } LANGUAGE n { FIELD "text" | FIELD { binary } ... } ... }: the texts of
    // the first language block. Text is data: fields we do not keep are passed over.
    bool cdText(TextEntry& entry)
    {
        // Skips the CD_TEXT keyword; the block must follow at once.
        ++i_;
        if (atEnd() || t_[i_].text != "{" || t_[i_].quoted)
            return fail("CD_TEXT needs a { block }");
        ++i_;
        bool tookLanguage = false;
        // The loop runs until the unquoted "}" that closes CD_TEXT; LANGUAGE_MAP and its block
        // fall to the branches below.
        while (!atEnd() && !(t_[i_].text == "}" && !t_[i_].quoted)) {
            // Only the first LANGUAGE block is read. Later ones reach the plain skip, which passes
            // the word and the number, and then the brace branch skips their block.
            if (is("LANGUAGE") && !tookLanguage) {
                ++i_;
                if (atEnd() || t_[i_].quoted)
                    return fail("LANGUAGE needs a number");
                ++i_;
                if (atEnd() || t_[i_].text != "{" || t_[i_].quoted)
                    return fail("LANGUAGE needs a { block }");
                ++i_;
                // Inside the language block, fields are taken as name-value pairs until its
                // closing brace.
                while (!atEnd() && !(t_[i_].text == "}" && !t_[i_].quoted)) {
                    if (t_[i_].text == "{" && !t_[i_].quoted) {
                        if (!skipBlock(false))
                            return false;
                        continue;
                    }
                    // A quoted token in the name position gives an empty name that matches no
                    // field, so its value is passed over.
                    const std::string field = t_[i_].quoted ? "" : t_[i_].text;
                    ++i_;
                    // A name followed by a quoted text is stored, and a name followed by a {
                    // binary } block is skipped. If neither follows, only the name is consumed,
                    // and the next token is read as a name.
                    if (!atEnd() && t_[i_].quoted) {
                        const std::string value = sheetText(t_[i_++].text);
                        // A repeated TITLE, PERFORMER or SONGWRITER replaces the earlier one,
                        // while ISRC keeps the first valid value. UPC_EAN fills the catalogue only
                        // while no CATALOG was taken before it.
                        if (same(field, "TITLE"))
                            entry.title = value;
                        else if (same(field, "PERFORMER"))
                            entry.performer = value;
                        else if (same(field, "SONGWRITER"))
                            entry.songwriter = value;
                        else if (same(field, "ISRC") && entry.isrc.empty() && isCode(value, 12, false))
                            entry.isrc = value;
                        else if (same(field, "UPC_EAN") && plan_.text.catalog.empty()
                            && isCode(value, 13, true))
                            plan_.text.catalog = value;
                    } else if (!atEnd() && t_[i_].text == "{") {
                        if (!skipBlock(false))
                            return false;
                    }
                }
                if (atEnd())
                    return fail("unterminated CD_TEXT block");
                // Steps past the language block's closing brace.
                ++i_;
                tookLanguage = true;
            } else if (!atEnd() && t_[i_].text == "{" && !t_[i_].quoted) {
                if (!skipBlock(false))
                    return false;
            } else {
                ++i_;
            }
        }
        if (atEnd())
            return fail("unterminated CD_TEXT block");
        // Steps past the closing brace of CD_TEXT itself.
        ++i_;
        return true;
    }

    // A length or position: mm:ss:ff or a count of samples (588 to a sector); whole sectors only.
    std::optional<uint32_t> takeSectors(uint32_t bytes = 0)
    {
        if (atEnd() || t_[i_].quoted) {
            fail("a time was expected");
            return std::nullopt;
        }
        const std::string& text = t_[i_].text;
        // A time with colons ignores bytes. As elsewhere, the cursor moves only when the time
        // parses.
        if (text.find(':') != std::string::npos) {
            auto msf = parseMsf(text);
            if (!msf)
                fail("bad time \"" + text.substr(0, 20) + "\" (mm:ss:ff)");
            else
                ++i_;
            return msf;
        }
        // Plain numbers count unit-sized pieces: sample frames by default, or bytes of a sector
        // when bytes is given. For example, 1176 frames give 2 sectors, while 1000 fails because
        // it is not a multiple of 588.
        const uint32_t unit = bytes ? bytes : kSamplesPerSector;
        // The limit keeps the quotient at most kMaxDiscSectors.
        const auto count = parseNumber(text, uint64_t { kMaxDiscSectors } * unit);
        if (!count) {
            fail("bad length \"" + text.substr(0, 20) + "\"");
            return std::nullopt;
        }
        if (*count % unit != 0) {
            fail("length " + text + " is not a whole number of sectors");
            return std::nullopt;
        }
        ++i_;
        return static_cast<uint32_t>(*count / unit);
    }

    // Lets file() and START see whether an optional time follows without consuming it. The token
    // must hold only digits and colons, so a following keyword is never taken as a length.
    bool isNumberOrMsf() const
    {
        if (atEnd() || t_[i_].quoted)
            return false;
        const auto& s = t_[i_].text;
        return !s.empty() && s.find_first_not_of("0123456789:") == std::string::npos;
    }

    bool track()
    {
        // Skips TRACK; the mode must come next.
        ++i_;
        if (plan_.layout.tracks.size() >= kMaxTracks)
            return fail("more than 99 tracks");
        // A quoted mode or one missing from modeBytes gives 0 and fails.
        const uint32_t bytes = atEnd() || t_[i_].quoted ? 0 : modeBytes(t_[i_].text);
        if (bytes == 0)
            return fail(atEnd() ? "TRACK needs a mode"
                                : "track mode " + t_[i_].text.substr(0, 20)
                        + " is not supported (AUDIO, MODE0, MODE1, MODE1_RAW, MODE2, MODE2_FORM1, "
                          "MODE2_FORM2, MODE2_FORM_MIX, MODE2_RAW)");
        // Read while the cursor still stands on the mode word.
        const bool audio = is("AUDIO");
        // file() uses sectorBytes_ to size data-track sectors in the file.
        sectorBytes_ = bytes;
        lastCooked_ = bytes != kSectorBytes;
        ++i_;
        if (is("RW") || is("RW_RAW"))
            return fail("sub-channel data is not supported");
        // Every statement appends to the plan, so a track spans from begin to plan_.end(), and
        // START and PREGAP are measured from begin.
        const uint32_t begin = plan_.end();
        // Tracks are numbered 1, 2, ... in the order they appear.
        const int number = static_cast<int>(plan_.layout.tracks.size() + 1);
        std::optional<uint32_t> start;
        // A .toc states every flag it sets: what it leaves out is off.
        uint8_t control = 0;
        while (!atEnd() && !is("TRACK")) {
            if (is("NO")) {
                ++i_;
                if (!is("COPY") && !is("PRE_EMPHASIS"))
                    return fail("NO must be followed by COPY or PRE_EMPHASIS");
                // Because control starts at 0, NO only undoes an earlier COPY or PRE_EMPHASIS in
                // the same track.
                control &= static_cast<uint8_t>(is("COPY") ? ~kControlCopyPermitted : ~kControlPreEmphasis);
                ++i_;
            } else if (is("COPY") || is("PRE_EMPHASIS") || is("TWO_CHANNEL_AUDIO")
                || is("FOUR_CHANNEL_AUDIO")) {
                // TWO_CHANNEL_AUDIO clears the four-channel bit set by an earlier
                // FOUR_CHANNEL_AUDIO.
                if (is("COPY"))
                    control |= kControlCopyPermitted;
                else if (is("PRE_EMPHASIS"))
                    control |= kControlPreEmphasis;
                else if (is("FOUR_CHANNEL_AUDIO"))
                    control |= kControlFourChannel;
                else
                    control &= static_cast<uint8_t>(~kControlFourChannel);
                ++i_;
            } else if (is("ISRC")) {
                ++i_;
                const auto isrc = takeString();
                if (!isrc)
                    return false;
                // An ISRC that is not 12 letters and digits is ignored.
                if (isCode(*isrc, 12, false))
                    plan_.text.tracks[number].isrc = *isrc;
            } else if (is("CD_TEXT")) {
                // The text is parsed into a temporary entry. An ISRC statement in the track wins
                // over a CD_TEXT ISRC, whatever their order.
                TextEntry text;
                if (!cdText(text))
                    return false;
                TextEntry& entry = plan_.text.tracks[number];
                entry.title = text.title;
                entry.performer = text.performer;
                entry.songwriter = text.songwriter;
                if (entry.isrc.empty())
                    entry.isrc = text.isrc;
            } else if (is("SILENCE") || is("ZERO")) {
                ++i_;
                // An optional mode word after SILENCE or ZERO is skipped; the length is counted in
                // frames or given as a time.
                if (!atEnd() && !t_[i_].quoted && modeBytes(t_[i_].text) != 0)
                    ++i_;
                const auto n = takeSectors();
                if (!n || !grow(*n))
                    return false;
                plan_.addZeros(*n);
            } else if (is("PREGAP")) {
                ++i_;
                // PREGAP is accepted only before any data and before START. For example, PREGAP
                // 0:2:0 appends 150 zero sectors and sets start to 150.
                if (start || plan_.end() != begin)
                    return fail("PREGAP must open its track");
                const auto n = takeSectors();
                if (!n || !grow(*n))
                    return false;
                plan_.addZeros(*n);
                start = plan_.end() - begin;
            } else if (is("FILE") || is("AUDIOFILE") || is("DATAFILE")) {
                if (!file(audio))
                    return false;
            } else if (is("START")) {
                ++i_;
                if (start)
                    return fail("a second START in the track");
                // START with a time puts INDEX 01 that far from the track's begin; without one, it
                // goes at the current end.
                if (isNumberOrMsf()) {
                    const auto n = takeSectors();
                    if (!n)
                        return false;
                    start = *n;
                } else {
                    start = plan_.end() - begin;
                }
            } else if (is("INDEX")) {
                // INDEX positions are checked as times but not kept.
                ++i_;
                if (!takeSectors())
                    return false;
            } else {
                return fail("unexpected \"" + t_[i_].text.substr(0, 40) + "\"");
            }
        }
        const uint32_t length = plan_.end() - begin;
        // Track numbers count from 1, so size() + 1 is this track's number.
        if (length == 0)
            return fail("track " + std::to_string(plan_.layout.tracks.size() + 1) + " holds no data");
        if (start && *start >= length)
            return fail("START lies past the end of its track");
        // The track's address is its INDEX 01. With begin 1000 and start 150, lba is 1150 and
        // index0 is 1000. Without a pregap, index0 keeps its default value.
        TocTrack toc { static_cast<uint8_t>(number), !audio, begin + start.value_or(0) };
        if (start.value_or(0) > 0)
            toc.index0 = begin;
        // Data tracks keep TocTrack's default control; the flags apply to audio only.
        if (audio)
            toc.control = control;
        plan_.layout.tracks.push_back(toc);
        return true;
    }

    bool grow(uint64_t sectors)
    {
        // The sum is taken in 64 bits and checked before anything is appended.
        if (plan_.end() + sectors > kMaxDiscSectors)
            return fail("the disc would be longer than a CD");
        return true;
    }

    bool file(bool audio)
    {
        // A DATAFILE in an audio track is raw audio too, but positioned by bytes: no start, and a
        // plain-number length counts bytes.
        const bool data = is("DATAFILE");
        // FILE and AUDIOFILE are accepted only in audio tracks.
        if (!data && !audio)
            return fail("FILE in a data track (use DATAFILE)");
        ++i_;
        const auto name = takeString();
        if (!name)
            return false;
        uint64_t offset = 0;
        bool swap = false;
        // Modifiers come in any order: SWAP, except for DATAFILE, and a byte offset written either
        // as "#123" or as "#" then "123".
        for (;;) {
            if (is("SWAP") && !data) {
                swap = true;
                ++i_;
            } else if (!atEnd() && !t_[i_].quoted && t_[i_].text.starts_with("#")) {
                std::string digits = t_[i_].text.substr(1);
                // When "#" is the last token, digits stay empty, and the number fails to parse.
                if (digits.empty() && i_ + 1 < t_.size())
                    digits = t_[++i_].text;
                const auto n = parseNumber(digits, kMaxBinBytes);
                if (!n)
                    return fail("bad byte offset \"#" + digits.substr(0, 20) + "\"");
                offset = *n;
                ++i_;
            } else {
                break;
            }
        }
        // cdrdao reads a file named *.wav as WAVE: its data chunk, little-endian.
        const bool wave = audio && name->size() >= 4 && same(name->substr(name->size() - 4), ".wav");
        if (wave && offset != 0)
            return fail("\"" + *name + "\": a byte offset into a WAVE file is not supported");
        uint32_t first = 0;
        // FILE and AUDIOFILE need a start position in the file, counted in frames or as a time;
        // DATAFILE takes none.
        if (!data) {
            const auto s = takeSectors();
            if (!s)
                return false;
            first = *s;
        }
        // A data track's sectors take the mode's size in the file; audio ones always 2352 bytes.
        const uint32_t unit = audio ? kSectorBytes : sectorBytes_;
        std::optional<uint32_t> length;
        // For DATAFILE a plain-number length counts bytes of unit. In a MODE1 track, 4096 gives 2
        // sectors.
        if (isNumberOrMsf()) {
            length = takeSectors(data ? unit : 0);
            if (!length)
                return false;
        }
        const int bin = plan_.openBin(folder_, *name, error_, wave ? FileKind::Wave : FileKind::Raw);
        // openBin's reason is in error_, and fail() prefixes it with the line.
        if (bin < 0)
            return fail(error_);
        const BinFile& f = plan_.files[static_cast<size_t>(bin)];
        // The start position is counted in raw 2352-byte sectors from the byte offset.
        const uint64_t from = offset + uint64_t { first } * kSectorBytes;
        if (from > f.size)
            return fail("\"" + *name + "\": start lies past the end of the file");
        // With no length given, a cooked track takes the rest of the file in whole mode-sized
        // sectors, at most a disc's worth.
        if (!length && unit != kSectorBytes) {
            length = static_cast<uint32_t>(std::min<uint64_t>((f.size - from) / unit, kMaxDiscSectors));
        } else if (!length) {
            // For raw data, the remaining bytes are measured by wholeSectors through a BinFile
            // that describes only what lies past from.
            const BinFile rest { f.path, nullptr, f.size - from };
            length = static_cast<uint32_t>(wholeSectors(rest));
        } else if (from + uint64_t { *length } * unit > f.size) {
            return fail("\"" + *name + "\": length reaches past the end of the file");
        }
        if (*length == 0)
            return fail("\"" + *name + "\": no data");
        if (!grow(*length))
            return false;
        // The last argument of addData is set for raw audio without SWAP and for WAVE with SWAP;
        // it is never set for data tracks.
        if (unit != kSectorBytes)
            plan_.addZeros(*length); // cooked data: laid out, never read
        else
            plan_.addData(bin, from, *length, audio && (wave ? swap : !swap));
        return true;
    }

    // The tokens are held by reference and must outlive the parser; parseToc keeps them alive for
    // the call.
    const std::vector<Token>& t_;
    size_t i_ = 0;
    std::string folder_;
    ImagePlan& plan_;
    std::string& error_;
    uint32_t sectorBytes_ = kSectorBytes; // of the current track's mode
    bool lastCooked_ = false; // the last track's sectors are not held raw
};

} // namespace

// Lexes with .toc rules: "//" comments, backslash escapes in quotes and braces as tokens of their
// own, with no REM handling. A lexer failure leaves its reason in error.
bool parseToc(const std::string& text, const std::string& folder, ImagePlan& plan, std::string& error)
{
    LexOptions options;
    options.slashComments = true;
    options.escapes = true;
    options.braces = true;
    const auto tokens = lex(text, options, error);
    if (!tokens)
        return false;
    return TocParser(*tokens, folder, plan, error).parse();
}

} // namespace tavik::image

// cdrdao .toc files: the statements cdrdao itself writes for audio CDs and mixed discs.
// Raw audio in a .toc is big-endian unless the FILE carries SWAP; a file named *.wav is WAVE.
#include "sheets.h"

#include "image_limits.h"
#include "sheet_lexer.h"

namespace tavik::image {

namespace {

constexpr uint32_t kSamplesPerSector = kSectorBytes / 4;

class TocParser {
public:
    TocParser(
        const std::vector<Token>& tokens, const std::string& folder, ImagePlan& plan, std::string& error)
        : t_(tokens)
        , folder_(folder)
        , plan_(plan)
        , error_(error)
    { }

    bool parse()
    {
        while (!atEnd()) {
            if (is("TRACK")) {
                if (!track())
                    return false;
            } else if (plan_.layout.tracks.empty() && (is("CD_DA") || is("CD_ROM") || is("CD_ROM_XA"))) {
                ++i_;
            } else if (plan_.layout.tracks.empty() && is("CATALOG")) {
                ++i_;
                if (!takeString())
                    return false;
            } else if (is("CD_TEXT")) {
                if (!skipBlock())
                    return false;
            } else {
                return fail("unexpected \"" + t_[i_].text.substr(0, 40) + "\"");
            }
        }
        if (plan_.layout.tracks.empty())
            return fail("no TRACK in the file");
        plan_.layout.leadout = plan_.end();
        return true;
    }

private:
    bool atEnd() const { return i_ >= t_.size(); }
    bool is(const char* word) const { return !atEnd() && !t_[i_].quoted && same(t_[i_].text, word); }
    bool fail(const std::string& why)
    {
        const int line = atEnd() ? (t_.empty() ? 0 : t_.back().line) : t_[i_].line;
        error_ = "line " + std::to_string(line) + ": " + why;
        return false;
    }

    std::optional<std::string> takeString()
    {
        if (atEnd() || !t_[i_].quoted) {
            fail("a quoted text was expected");
            return std::nullopt;
        }
        return t_[i_++].text;
    }

    bool skipBlock()
    {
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

    // A length or position: mm:ss:ff or a count of samples (588 to a sector); whole sectors only.
    std::optional<uint32_t> takeSectors(bool bytes = false)
    {
        if (atEnd() || t_[i_].quoted) {
            fail("a time was expected");
            return std::nullopt;
        }
        const std::string& text = t_[i_].text;
        if (text.find(':') != std::string::npos) {
            auto msf = parseMsf(text);
            if (!msf)
                fail("bad time \"" + text.substr(0, 20) + "\" (mm:ss:ff)");
            else
                ++i_;
            return msf;
        }
        const uint32_t unit = bytes ? kSectorBytes : kSamplesPerSector;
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

    bool isNumberOrMsf() const
    {
        if (atEnd() || t_[i_].quoted)
            return false;
        const auto& s = t_[i_].text;
        return !s.empty() && s.find_first_not_of("0123456789:") == std::string::npos;
    }

    bool track()
    {
        ++i_;
        if (plan_.layout.tracks.size() >= kMaxTracks)
            return fail("more than 99 tracks");
        bool audio;
        if (is("AUDIO"))
            audio = true;
        else if (is("MODE1_RAW") || is("MODE2_RAW"))
            audio = false;
        else
            return fail(atEnd() ? "TRACK needs a mode"
                                : "track mode " + t_[i_].text.substr(0, 20)
                        + " is not supported (AUDIO, MODE1_RAW, MODE2_RAW)");
        ++i_;
        if (is("RW") || is("RW_RAW"))
            return fail("sub-channel data is not supported");
        const uint32_t begin = plan_.end();
        std::optional<uint32_t> start;
        while (!atEnd() && !is("TRACK")) {
            if (is("NO")) {
                ++i_;
                if (!is("COPY") && !is("PRE_EMPHASIS"))
                    return fail("NO must be followed by COPY or PRE_EMPHASIS");
                ++i_;
            } else if (is("COPY") || is("PRE_EMPHASIS") || is("TWO_CHANNEL_AUDIO")
                || is("FOUR_CHANNEL_AUDIO")) {
                ++i_;
            } else if (is("ISRC")) {
                ++i_;
                if (!takeString())
                    return false;
            } else if (is("CD_TEXT")) {
                if (!skipBlock())
                    return false;
            } else if (is("SILENCE") || is("ZERO")) {
                ++i_;
                if (is("AUDIO") || is("MODE1_RAW") || is("MODE2_RAW") || is("MODE1") || is("MODE2"))
                    ++i_;
                const auto n = takeSectors();
                if (!n || !grow(*n))
                    return false;
                plan_.addZeros(*n);
            } else if (is("PREGAP")) {
                ++i_;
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
                if (isNumberOrMsf()) {
                    const auto n = takeSectors();
                    if (!n)
                        return false;
                    start = *n;
                } else {
                    start = plan_.end() - begin;
                }
            } else if (is("INDEX")) {
                ++i_;
                if (!takeSectors())
                    return false;
            } else {
                return fail("unexpected \"" + t_[i_].text.substr(0, 40) + "\"");
            }
        }
        const uint32_t length = plan_.end() - begin;
        if (length == 0)
            return fail("track " + std::to_string(plan_.layout.tracks.size() + 1) + " holds no data");
        if (start && *start >= length)
            return fail("START lies past the end of its track");
        plan_.layout.tracks.push_back(TocTrack {
            static_cast<uint8_t>(plan_.layout.tracks.size() + 1), !audio, begin + start.value_or(0) });
        return true;
    }

    bool grow(uint64_t sectors)
    {
        if (plan_.end() + sectors > kMaxDiscSectors)
            return fail("the disc would be longer than a CD");
        return true;
    }

    bool file(bool audio)
    {
        // A DATAFILE in an audio track is raw audio too, but positioned by bytes: no start, and a
        // plain-number length counts bytes.
        const bool data = is("DATAFILE");
        if (!data && !audio)
            return fail("FILE in a data track (use DATAFILE)");
        ++i_;
        const auto name = takeString();
        if (!name)
            return false;
        uint64_t offset = 0;
        bool swap = false;
        for (;;) {
            if (is("SWAP") && !data) {
                swap = true;
                ++i_;
            } else if (!atEnd() && !t_[i_].quoted && t_[i_].text.starts_with("#")) {
                std::string digits = t_[i_].text.substr(1);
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
        if (!data) {
            const auto s = takeSectors();
            if (!s)
                return false;
            first = *s;
        }
        std::optional<uint32_t> length;
        if (isNumberOrMsf()) {
            length = takeSectors(data);
            if (!length)
                return false;
        }
        const int bin = plan_.openBin(folder_, *name, error_, wave ? FileKind::Wave : FileKind::Raw);
        if (bin < 0)
            return fail(error_);
        const BinFile& f = plan_.files[static_cast<size_t>(bin)];
        const uint64_t from = offset + uint64_t { first } * kSectorBytes;
        if (from > f.size)
            return fail("\"" + *name + "\": start lies past the end of the file");
        if (!length) {
            const BinFile rest { f.path, nullptr, f.size - from };
            length = static_cast<uint32_t>(wholeSectors(rest));
        } else if (from + uint64_t { *length } * kSectorBytes > f.size) {
            return fail("\"" + *name + "\": length reaches past the end of the file");
        }
        if (*length == 0)
            return fail("\"" + *name + "\": no data");
        if (!grow(*length))
            return false;
        plan_.addData(bin, from, *length, audio && (wave ? swap : !swap));
        return true;
    }

    const std::vector<Token>& t_;
    size_t i_ = 0;
    std::string folder_;
    ImagePlan& plan_;
    std::string& error_;
};

} // namespace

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

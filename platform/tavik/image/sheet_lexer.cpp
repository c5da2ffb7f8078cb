/*
 * Splits a sheet's text into words with their line numbers, and holds the small parsers the sheet
 * readers share. The options decide whether REM lines, "//" comments, braces and backslash escapes
 * are recognised, so one lexer serves both sheet grammars. Control bytes outside blanks reject the
 * text as binary. The token list never grows past kMaxTokens. parseNumber and parseMsf bound every
 * value they return, and sheetText turns UTF-8 or Latin-1 into bounded UTF-8.
 */
#include "sheet_lexer.h"

#include "image_limits.h"

#include <cctype>
#include <strings.h>

namespace tavik::image {

namespace {

// Serves both to skip space between words and to end a word. A '\n' reaches here only inside a
// word, since the main loop counts lines first.
bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

std::optional<std::vector<Token>> lex(const std::string& text, const LexOptions& options, std::string& error)
{
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    const size_t n = text.size();
    // A UTF-8 byte order mark is harmless; skip it.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    int lastTokenLine = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        // REM must be followed by a blank or the end of the text, in any case, so "REMARK" stays
        // an ordinary word.
        if (options.remLines && lastTokenLine != line && (c == 'R' || c == 'r') && i + 3 <= n
            && strncasecmp(text.c_str() + i, "REM", 3) == 0
            && (i + 3 == n || isBlank(static_cast<unsigned char>(text[i + 3])))) {
            const size_t from = i + 3;
            while (i < n && text[i] != '\n')
                ++i;
            // Keeps the line's remainder with surrounding spaces, tabs and CRs trimmed. Past
            // kMaxTokens further REM lines are dropped silently, while too many words is an error.
            if (options.remOut) {
                std::string rest = text.substr(from, i - from);
                const size_t a = rest.find_first_not_of(" \t\r");
                const size_t b = rest.find_last_not_of(" \t\r");
                rest = a == std::string::npos ? std::string() : rest.substr(a, b - a + 1);
                if (options.remOut->size() < kMaxTokens)
                    options.remOut->push_back(Token { std::move(rest), false, line });
            }
            continue;
        }
        if (isBlank(c)) {
            ++i;
            continue;
        }
        // Checked after blanks so that tab, CR, form feed and vertical tab pass. Every other
        // control byte means binary data.
        if (c < 0x20 || c == 0x7F) {
            error = "line " + std::to_string(line) + ": binary data, not a text sheet";
            return std::nullopt;
        }
        if (options.slashComments && c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        Token token;
        token.line = line;
        if (options.braces && (c == '{' || c == '}')) {
            token.text = static_cast<char>(c);
            tokens.push_back(std::move(token));
            ++i;
            continue;
        }
        // A quoted word may not span lines and may hold tabs. With escapes on, a backslash takes
        // the next character literally, so "a\"b" gives a"b. An empty pair "" gives an empty
        // quoted word.
        if (c == '"') {
            token.quoted = true;
            ++i;
            for (;;) {
                if (i >= n || text[i] == '\n' || text[i] == '\r') {
                    error = "line " + std::to_string(line) + ": unterminated quoted text";
                    return std::nullopt;
                }
                const auto d = static_cast<unsigned char>(text[i]);
                if (d < 0x20 && d != '\t') {
                    error = "line " + std::to_string(line) + ": binary data, not a text sheet";
                    return std::nullopt;
                }
                if (d == '"') {
                    ++i;
                    break;
                }
                if (options.escapes && d == '\\' && i + 1 < n && text[i + 1] != '\n') {
                    token.text += text[i + 1];
                    i += 2;
                    continue;
                }
                token.text += static_cast<char>(d);
                ++i;
            }
        } else {
            // An unquoted word ends at a blank, a quote, a brace (when braces are on) or "//", so
            // abc"def" lexes as two words.
            while (i < n) {
                const auto d = static_cast<unsigned char>(text[i]);
                if (isBlank(d) || d == '"' || (options.braces && (d == '{' || d == '}')))
                    break;
                if (options.slashComments && d == '/' && i + 1 < n && text[i + 1] == '/')
                    break;
                if (d < 0x20 || d == 0x7F) {
                    error = "line " + std::to_string(line) + ": binary data, not a text sheet";
                    return std::nullopt;
                }
                token.text += static_cast<char>(d);
                ++i;
            }
        }
        // Checked before the push, so the list holds at most kMaxTokens words.
        if (tokens.size() >= kMaxTokens) {
            error = "too many words for a disc sheet";
            return std::nullopt;
        }
        lastTokenLine = line;
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool same(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Digits only, with no sign or spaces. Nineteen digits stay below 10^19, which fits in uint64_t,
// so value cannot overflow. limit is inclusive.
std::optional<uint64_t> parseNumber(const std::string& text, uint64_t limit)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > limit)
        return std::nullopt;
    return value;
}

// Needs exactly two colons, seconds up to 59 and frames up to 74, each at most two digits. Minutes
// may be up to 999. "01:02:03" gives (1*60+2)*75+3 = 4653 sectors. Totals above kMaxDiscSectors
// are refused.
std::optional<uint32_t> parseMsf(const std::string& text)
{
    const size_t a = text.find(':');
    const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos || text.find(':', b + 1) != std::string::npos)
        return std::nullopt;
    const auto m = parseNumber(text.substr(0, a), 999);
    const auto s = parseNumber(text.substr(a + 1, b - a - 1), 59);
    const auto f = parseNumber(text.substr(b + 1), 74);
    if (!m || !s || !f || b - a - 1 > 2 || text.size() - b - 1 > 2)
        return std::nullopt;
    const uint64_t sectors = (*m * 60 + *s) * 75 + *f;
    if (sectors > kMaxDiscSectors)
        return std::nullopt;
    return static_cast<uint32_t>(sectors);
}

// Sheets come as UTF-8 or, older ones, Latin-1; text leaves here as UTF-8 of bounded length.
std::string sheetText(const std::string& raw)
{
    constexpr size_t kMaxText = 1024;
    bool utf8 = true;
    // A single bad sequence (a stray continuation byte, a lead byte of 0xF8 or above, a sequence
    // cut off by the end) makes the whole text Latin-1.
    for (size_t i = 0; i < raw.size() && utf8;) {
        const auto c = static_cast<unsigned char>(raw[i]);
        size_t extra = 0;
        if (c >= 0x80)
            extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        if (c >= 0x80 && (extra == 0 || i + extra >= raw.size())) {
            utf8 = false;
            break;
        }
        for (size_t k = 1; k <= extra; ++k)
            utf8 = utf8 && (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
        i += extra + 1;
    }
    std::string out;
    // Latin-1 bytes of 0x80 and above become two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (utf8 || c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Cuts to 1024 bytes, then backs off over continuation bytes so no character is split.
    // out[cut] is in range because out is longer than kMaxText.
    if (out.size() > kMaxText) {
        size_t cut = kMaxText;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    return out;
}

// Exact length, ASCII digits only, plus ASCII letters of either case unless digitsOnly.
bool isCode(const std::string& text, size_t length, bool digitsOnly)
{
    if (text.size() != length)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (!digitsOnly && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))))
            return false;
    return true;
}

} // namespace tavik::image

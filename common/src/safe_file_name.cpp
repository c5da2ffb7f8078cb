#include "common/safe_file_name.h"

#include "common/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace vlr {

namespace {

bool refused(unsigned char c)
{
    return c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
}

void trimDotsAndBlanks(std::string& name)
{
    const size_t first = name.find_first_not_of(". ");
    if (first == std::string::npos) {
        name.clear();
        return;
    }
    name.erase(0, first);
    name.erase(name.find_last_not_of(". ") + 1);
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on other systems, with any extension and in any
// case, so "con.mp3" cannot be created there.
bool isDeviceName(const std::string& name)
{
    std::string base = name.substr(0, name.find('.'));
    base.erase(base.find_last_not_of(' ') + 1);
    std::transform(base.begin(), base.end(), base.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)
        && base[3] >= '1' && base[3] <= '9';
}

// The length of the well-formed UTF-8 character at text[at] and its code point; 0 when the bytes there are
// none (a stray continuation byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
size_t utf8Char(std::string_view text, size_t at, uint32_t& codePoint)
{
    const auto c = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    if (c < 0x80) {
        codePoint = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        codePoint = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        codePoint = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        codePoint = c & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string safeFileName(std::string_view title, size_t maxBytes)
{
    std::string name;
    name.reserve(title.size());
    for (size_t at = 0; at < title.size();) {
        uint32_t codePoint = 0;
        const size_t length = utf8Char(title, at, codePoint);
        if (length == 0) {
            name += '_'; // not UTF-8: one byte at a time, so what follows is still read as text
            ++at;
        } else if (length == 1) {
            name += refused(static_cast<unsigned char>(codePoint)) ? '_' : title[at];
            ++at;
        } else {
            // The C1 controls (U+0080-U+009F), as Latin-1 text read as such brings them in, are control
            // characters like the others.
            if (codePoint <= 0x9F)
                name += '_';
            else
                name.append(title, at, length);
            at += length;
        }
    }
    trimDotsAndBlanks(name);
    if (name.size() > maxBytes) {
        name = cutUtf8(name, maxBytes);
        // The cut may leave a blank or a dot at the end.
        trimDotsAndBlanks(name);
    }
    if (isDeviceName(name))
        name = cutUtf8("_" + name, maxBytes);
    return name;
}

} // namespace vlr

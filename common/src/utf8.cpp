/*
 * Byte-level UTF-8 helpers: cutting text at a byte limit without splitting a character, strictly
 * decoding one character, and checking a whole string.
 */
#include "common/utf8.h"

namespace vlr {

size_t utf8CutLength(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // The byte just past the cut starts a character unless it is a continuation byte (10xxxxxx).
    size_t end = maxBytes;
    // "aé" is the bytes 61 C3 A9. With maxBytes 2, text[2] is the continuation byte A9, so end
    // backs up to 1 and only "a" is kept.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

std::string cutUtf8(std::string_view text, size_t maxBytes)
{
    return std::string(text.substr(0, utf8CutLength(text, maxBytes)));
}

size_t decodeUtf8(std::string_view text, size_t at, uint32_t& code)
{
    const auto c = static_cast<uint8_t>(text[at]);
    size_t extra;
    if (c < 0x80) {
        code = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        code = c & 0x07;
    } else {
        return 0;
    }
    // at must lie inside text. A sequence cut short by the end of text returns 0.
    if (at + extra >= text.size())
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    static const uint32_t kMinimum[] = { 0, 0x80, 0x800, 0x10000 };
    // kMinimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80 for one extra byte.
    // Lead bytes F5 to F7 fail the upper bound.
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return extra + 1;
}

bool isValidUtf8(std::string_view text)
{
    uint32_t code = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = decodeUtf8(text, i, code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

} // namespace vlr

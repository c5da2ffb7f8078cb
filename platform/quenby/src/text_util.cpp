/*
 * Turns outside bytes into displayable text: toUtf8 keeps valid UTF-8 and otherwise re-encodes
 * every byte as Latin-1, withoutControls drops NULs and blanks the other control bytes, and
 * protocolWord reduces a word to [A-Za-z0-9._-].
 */
#include "text_util.h"

#include "common/utf8.h"

#include <cstdint>

namespace quenby {

std::string latin1ToUtf8(std::string_view text)
{
    std::string out;
    // Each input byte becomes at most two output bytes.
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Example: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string toUtf8(std::string_view text)
{
    return vlr::isValidUtf8(text) ? std::string(text) : latin1ToUtf8(text);
}

std::string withoutControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        // NUL is removed rather than blanked.
        if (c == 0)
            continue;
        out += (c < 0x20 || c == 0x7F) ? ' ' : ch;
    }
    return out;
}

std::string protocolWord(std::string_view text, std::string_view fallback)
{
    std::string out;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '_' || c == '-';
        out += plain ? c : '_';
    }
    // Only empty input yields an empty result, since every byte maps to one character.
    return out.empty() ? std::string(fallback) : out;
}

} // namespace quenby

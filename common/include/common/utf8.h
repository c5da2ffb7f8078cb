// UTF-8 text: checking it, and byte limits on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vlr {

// The longest leading part of text that fits in maxBytes bytes, never ending inside a character.
// Bytes that are not UTF-8 count as characters of their own.
std::string cutUtf8(std::string_view text, size_t maxBytes);

// The length cutUtf8 would keep, for callers that copy into a fixed buffer.
size_t utf8CutLength(std::string_view text, size_t maxBytes);

// The character at text[at]: its length in bytes (1 to 4) with its code point in code, or 0 when the bytes
// there are not UTF-8 (overlong forms, surrogates and values past U+10FFFF are not).
size_t decodeUtf8(std::string_view text, size_t at, uint32_t& code);

bool isValidUtf8(std::string_view text);

} // namespace vlr

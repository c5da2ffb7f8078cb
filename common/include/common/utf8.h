// Byte limits on UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vlr {

// The longest leading part of text that fits in maxBytes bytes, never ending inside a character.
// Bytes that are not UTF-8 count as characters of their own.
std::string cutUtf8(std::string_view text, size_t maxBytes);

// The length cutUtf8 would keep, for callers that copy into a fixed buffer.
size_t utf8CutLength(std::string_view text, size_t maxBytes);

} // namespace vlr

#include "common/utf8.h"

namespace vlr {

size_t utf8CutLength(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // The byte just past the cut starts a character unless it is a continuation byte (10xxxxxx).
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

std::string cutUtf8(std::string_view text, size_t maxBytes)
{
    return std::string(text.substr(0, utf8CutLength(text, maxBytes)));
}

} // namespace vlr

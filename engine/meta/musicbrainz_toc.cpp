/*
 * Checks a table of contents and writes it as the fixed-width upper-case hex text that is hashed
 * into a MusicBrainz id. It also turns a 20-byte SHA-1 digest into the 28-character id.
 */
#include "meta/musicbrainz_toc.h"

#include <cstdio>

namespace vlr::meta {

bool musicBrainzTocText(int first, int last, const int offsets[100], std::string& text, std::string& error)
{
    // Track numbers must satisfy 1 ≤ first ≤ last ≤ 99.
    if (first < 1 || first > 99 || last < first || last > 99) {
        error = "track numbers out of range";
        return false;
    }
    // Each start must be non-negative and strictly below the next track's start, and the last
    // track's below the lead-out. Example: offsets 150, 18000 and lead-out 30000 pass, but a
    // lead-out of 18000 fails.
    for (int i = first; i <= last; ++i) {
        const int next = i == last ? offsets[0] : offsets[i + 1];
        if (offsets[i] < 0 || next <= offsets[i]) {
            error = "track offsets out of order or past the lead-out";
            return false;
        }
    }
    // Upper-case hex: two digits per track number, eight per offset; all 99 track slots are written, the
    // unused ones as zero.
    char buffer[16];
    std::snprintf(
        buffer, sizeof buffer, "%02X%02X", static_cast<unsigned>(first), static_cast<unsigned>(last));
    text = buffer;
    // All 100 slots are always written, so the text is always 4 + 800 = 804 characters.
    for (int i = 0; i < 100; ++i) {
        const bool used = i == 0 || (i >= first && i <= last);
        std::snprintf(buffer, sizeof buffer, "%08X", used ? static_cast<unsigned>(offsets[i]) : 0u);
        text += buffer;
    }
    return true;
}

std::string musicBrainzIdOfDigest(const unsigned char digest[20])
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
    std::string id;
    // Seven groups of three bytes, the last holding only bytes 18 and 19, give 27 alphabet
    // characters plus one '-' pad, which makes 28.
    for (int i = 0; i < 20; i += 3) {
        const unsigned a = digest[i];
        const unsigned b = i + 1 < 20 ? digest[i + 1] : 0;
        const unsigned c = i + 2 < 20 ? digest[i + 2] : 0;
        const unsigned group = (a << 16) | (b << 8) | c;
        id += kAlphabet[(group >> 18) & 63];
        id += kAlphabet[(group >> 12) & 63];
        id += i + 1 < 20 ? kAlphabet[(group >> 6) & 63] : '-';
        id += i + 2 < 20 ? kAlphabet[group & 63] : '-';
    }
    return id;
}

} // namespace vlr::meta

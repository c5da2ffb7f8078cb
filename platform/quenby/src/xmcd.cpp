/*
 * Parses xmcd text line by line into an XmcdEntry after making it UTF-8. A '#' line adds to the
 * offset list only while it directly follows the "Track frame offsets" heading or an earlier
 * offset. KEY=value lines are unescaped and appended to their field, so repeated keys join, each
 * field capped at kMaxTitleBytes. titlesFor then lays the indexed track titles over a disc's real
 * track count.
 */
#include "xmcd.h"

#include "common/utf8.h"
#include "diagnostics.h"
#include "text_util.h"

#include <cctype>

namespace quenby {

namespace {

std::string_view trimmed(std::string_view s)
{
    // Only blanks and tabs are trimmed; the caller has already taken off a trailing '\r'.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool allDigits(std::string_view s)
{
    // Empty is not a number, so a bare "#" line ends the offset list and a bare "TTITLE" key is
    // rejected.
    if (s.empty())
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Values escape line feeds, tabs and backslashes; a title shows them as blanks, EXTD keeps its line breaks.
std::string unescaped(std::string_view value, bool lineBreaks = false)
{
    std::string out;
    out.reserve(value.size());
    std::string lines;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end of the value is kept as a literal character.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            // Example: "a\nb" gives "a\nb" with a real line break for EXTD and "a b" otherwise;
            // controls are stripped per segment so the inserted break survives.
            if (next == 'n' && lineBreaks) {
                lines += withoutControls(out) + '\n';
                out.clear();
                continue;
            }
            out += next == 'n' || next == 't' ? ' ' : next;
            continue;
        }
        out += value[i];
    }
    return lines + withoutControls(out);
}

void append(std::string& target, std::string_view piece, const char* what)
{
    // Once a field reaches the cap, later pieces are dropped without a further warning.
    if (target.size() >= kMaxTitleBytes)
        return;
    target.append(piece);
    if (target.size() > kMaxTitleBytes) {
        target.resize(vlr::utf8CutLength(target, kMaxTitleBytes));
        warn("%s longer than %zu bytes: cut", what, kMaxTitleBytes);
    }
}

// "TTITLE12" -> 12; -1 for an index that no track can have (sign, letters, too large).
int trackIndex(std::string_view digits)
{
    // The two-digit limit also keeps stoi from overflowing; "99" and "012" both give -1, so only
    // 0..98 are accepted.
    if (!allDigits(digits) || digits.size() > 2)
        return -1;
    const int n = std::stoi(std::string(digits));
    return n < kMaxTracks ? n : -1;
}

} // namespace

XmcdEntry parseXmcd(std::string_view raw)
{
    const std::string text = toUtf8(raw);
    XmcdEntry entry;
    bool inOffsets = false;
    size_t ignored = 0;
    size_t start = 0;
    // "<=" lets a last line without a trailing line feed be read; a trailing line feed yields one
    // extra empty line, which only ends the offset list.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (!line.empty() && line.front() == '#') {
            const std::string_view body = trimmed(line.substr(1));
            // At most nine digits, so the value always fits in uint32_t.
            if (inOffsets && allDigits(body) && body.size() <= 9) {
                entry.offsets.push_back(static_cast<uint32_t>(std::stoul(std::string(body))));
                continue;
            }
            // Any other comment line ends the offset list; the heading line itself starts it.
            inOffsets = body.starts_with("Track frame offsets");
            continue;
        }
        inOffsets = false;
        const size_t equals = line.find('=');
        // A line without '=' is ignored; the value after '=' is not trimmed.
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string value = unescaped(line.substr(equals + 1), key == "EXTD");
        if (key == "DISCID") {
            size_t from = 0;
            // Example: "ABC, def," gives "abc" and "def"; empty pieces are skipped.
            while (from <= value.size()) {
                size_t comma = value.find(',', from);
                if (comma == std::string::npos)
                    comma = value.size();
                std::string id(trimmed(std::string_view(value).substr(from, comma - from)));
                for (char& c : id)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (!id.empty())
                    entry.discIds.push_back(id);
                from = comma + 1;
            }
        } else if (key == "DTITLE") {
            append(entry.discTitle, value, "DTITLE");
        } else if (key == "DYEAR") {
            append(entry.year, value, "DYEAR");
        } else if (key == "DGENRE") {
            append(entry.genre, value, "DGENRE");
        } else if (key == "EXTD") {
            append(entry.extended, value, "EXTD");
        } else if (key.starts_with("TTITLE")) {
            const int n = trackIndex(key.substr(6));
            if (n < 0) {
                ++ignored;
                continue;
            }
            // A title split over several TTITLEn lines is joined here, under the same byte cap.
            append(entry.trackTitles[n], value, "TTITLE");
        }
    }
    if (ignored)
        warn("%zu TTITLE lines with an index no track can have: ignored", ignored);
    return entry;
}

std::vector<std::string> titlesFor(const XmcdEntry& entry, size_t trackCount)
{
    // Indices the entry lacks stay empty; those at or past trackCount are counted and reported.
    std::vector<std::string> titles(trackCount);
    size_t beyond = 0;
    for (const auto& [n, title] : entry.trackTitles) {
        if (static_cast<size_t>(n) < trackCount)
            titles[static_cast<size_t>(n)] = title;
        else
            ++beyond;
    }
    if (beyond)
        warn("%zu titles beyond the disc's %zu tracks: ignored", beyond, trackCount);
    return titles;
}

} // namespace quenby

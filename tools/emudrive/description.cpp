/*
 * Reads key = value lines describing an emulated drive into a Description, and rewrites one key in
 * such text. parseDescription strips # comments and blanks, applies keys in line order so a later
 * line overrides an earlier one, and stops at the first unusable line with its 1-based number in
 * error, leaving fields set by earlier lines as they are. Fault ranges are appended, so a repeated
 * range key adds to its list.
 */
#include "description.h"

#include <cstdlib>
#include <sstream>

namespace emudrive {

namespace {

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The whole text must be consumed, so "12x" or "1.5" fails, while a leading sign passes to
// strtoll.
bool number(const std::string& text, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return end && *end == 0;
}

bool flag(const std::string& text, bool& out)
{
    if (text == "yes" || text == "true" || text == "1")
        out = true;
    else if (text == "no" || text == "false" || text == "0")
        out = false;
    else
        return false;
    return true;
}

// "100-120:2, 300" : ranges, each optionally with the number of reads that go wrong.
bool ranges(const std::string& text, std::vector<FaultRange>& out)
{
    // Commas become spaces, so "100-120:2, 300" and "100-120:2 300" give the same items.
    std::string items = text;
    for (char& c : items)
        if (c == ',')
            c = ' ';
    std::istringstream in(items);
    std::string item;
    while (in >> item) {
        FaultRange range;
        long long a = 0, b = 0, times = 0;
        std::string span = item;
        // "100-120:2" gives first 100, last 120, times 2; "300" gives first and last 300 with
        // times 0.
        if (const auto colon = item.find(':'); colon != std::string::npos) {
            if (!number(item.substr(colon + 1), times) || times < 0)
                return false;
            span = item.substr(0, colon);
        }
        // A negative start such as "-5" finds the dash at 0, so its empty first half fails.
        if (const auto dash = span.find('-'); dash != std::string::npos) {
            if (!number(span.substr(0, dash), a) || !number(span.substr(dash + 1), b))
                return false;
        } else if (number(span, a)) {
            b = a;
        } else {
            return false;
        }
        // Reversed ranges such as 120-100 are refused.
        if (a < 0 || b < a)
            return false;
        range.first = static_cast<uint32_t>(a);
        range.last = static_cast<uint32_t>(b);
        range.times = static_cast<uint32_t>(times);
        out.push_back(range);
    }
    return true;
}

} // namespace

bool parseDescription(const std::string& text, Description& d, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Everything from the first # on is dropped, a # inside a value included.
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        line = trim(line);
        if (line.empty())
            continue;
        const auto eq = line.find('=');
        const std::string key = eq == std::string::npos ? line : trim(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
        long long n = 0;
        bool ok = true;
        // A line without '=' is an error even if its key is known.
        if (eq == std::string::npos)
            ok = false;
        else if (key == "device")
            d.device = value;
        else if (key == "cue")
            d.cue = value;
        else if (key == "vendor")
            d.vendor = value;
        else if (key == "model")
            d.model = value;
        else if (key == "revision")
            d.revision = value;
        else if (key == "offset")
            ok = number(value, n) && n > -100000 && n < 100000
                && ((d.readOffset = static_cast<int32_t>(n)), true);
        else if (key == "c2")
            ok = flag(value, d.c2);
        else if (key == "cache")
            ok = number(value, n) && n >= 0 && n < 100000
                && ((d.cacheSectors = static_cast<uint32_t>(n)), true);
        else if (key == "speed")
            ok = number(value, n) && n >= 0 && ((d.speed = static_cast<uint32_t>(n)), true);
        else if (key == "tray")
            ok = (value == "open" || value == "closed") && ((d.trayOpen = value == "open"), true);
        else if (key == "media")
            ok = (value == "present" || value == "absent") && ((d.mediaPresent = value == "present"), true);
        else if (key == "unreadable")
            ok = ranges(value, d.unreadable);
        else if (key == "c2error")
            ok = ranges(value, d.c2Errors);
        else if (key == "jitter")
            ok = ranges(value, d.jitter);
        else if (key == "flaky")
            ok = ranges(value, d.flaky);
        else if (key == "log")
            d.log = value;
        else
            ok = false;
        // The message quotes the trimmed line without its comment.
        if (!ok) {
            error = "line " + std::to_string(lineNo) + ": cannot use \"" + line + "\"";
            return false;
        }
    }
    return true;
}

// Replaces the first line whose trimmed key matches with "key = value", dropping that line's
// comment, and keeps every other line, later duplicates included; with no match the setting is
// appended. "# offset = 5" is not matched, its key keeping the #, and every output line ends in a
// newline.
std::string withSetting(const std::string& text, const std::string& key, const std::string& value)
{
    std::istringstream in(text);
    std::string line, out;
    bool done = false;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (!done && eq != std::string::npos && trim(line.substr(0, eq)) == key) {
            out += key + " = " + value + "\n";
            done = true;
        } else {
            out += line + "\n";
        }
    }
    if (!done)
        out += key + " = " + value + "\n";
    return out;
}

} // namespace emudrive

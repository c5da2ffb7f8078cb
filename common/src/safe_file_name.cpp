#include "common/safe_file_name.h"

#include "common/utf8.h"

#include <algorithm>
#include <cctype>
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

} // namespace

std::string safeFileName(std::string_view title, size_t maxBytes)
{
    std::string name;
    name.reserve(title.size());
    for (const char c : title)
        name += refused(static_cast<unsigned char>(c)) ? '_' : c;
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

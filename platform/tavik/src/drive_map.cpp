#include "drive_map.h"

#include <cdio/cdio.h>
#include <cdio/device.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tavik {

namespace {

bool looksLikeImage(const std::string& path)
{
    auto dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot + 1);
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "cue" || ext == "toc";
}

void parseRanges(const std::string& text, std::vector<std::pair<uint32_t, uint32_t>>& ranges)
{
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        unsigned long first = 0, last = 0;
        char* end = nullptr;
        first = std::strtoul(item.c_str(), &end, 10);
        last = first;
        if (end && *end == '-')
            last = std::strtoul(end + 1, nullptr, 10);
        ranges.emplace_back(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    }
}

// "bad=...&flaky=..." after the '?' of a path.
void parseSeams(const std::string& query, DriveEntry& entry)
{
    std::stringstream in(query);
    std::string item;
    while (std::getline(in, item, '&')) {
        if (item.rfind("bad=", 0) == 0)
            parseRanges(item.substr(4), entry.badSectors);
        else if (item.rfind("flaky=", 0) == 0)
            parseRanges(item.substr(6), entry.flakySectors);
        else
            std::fprintf(stderr, "VELLORA_DRIVES: ignoring \"%s\" (expected bad= or flaky=)\n", item.c_str());
    }
}

} // namespace

std::vector<DriveEntry> parseDriveSpec(const std::string& spec)
{
    std::vector<DriveEntry> drives;
    std::stringstream in(spec);
    std::string item;
    while (std::getline(in, item, ';')) {
        if (item.empty())
            continue;
        if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) {
            std::fprintf(stderr, "VELLORA_DRIVES: ignoring \"%s\" (expected LETTER=PATH)\n", item.c_str());
            continue;
        }
        DriveEntry entry;
        entry.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
        entry.path = item.substr(2);
        for (const char* seam : { "?bad=", "?flaky=" }) {
            if (auto q = entry.path.find(seam); q != std::string::npos) {
                parseSeams(entry.path.substr(q + 1), entry);
                entry.path.erase(q);
                break;
            }
        }
        entry.image = looksLikeImage(entry.path);
        bool duplicate = false;
        for (const auto& d : drives)
            duplicate |= d.letter == entry.letter;
        if (duplicate) {
            std::fprintf(stderr, "VELLORA_DRIVES: letter %c given twice, first one kept\n", entry.letter);
            continue;
        }
        drives.push_back(std::move(entry));
    }
    return drives;
}

std::vector<DriveEntry> currentDrives()
{
    if (const char* spec = std::getenv("VELLORA_DRIVES"))
        return parseDriveSpec(spec);

    std::vector<DriveEntry> drives;
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    if (!devices)
        return drives;
    char letter = 'D';
    for (char** d = devices; *d && letter <= 'Z'; ++d) {
        DriveEntry entry;
        entry.letter = letter++;
        entry.path = *d;
        drives.push_back(std::move(entry));
    }
    cdio_free_device_list(devices);
    return drives;
}

} // namespace tavik

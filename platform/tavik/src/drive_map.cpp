/*
 * Builds the map from drive letters to discs that the drive object consults. The map comes either
 * from the VELLORA_DRIVES text (letters, paths and optional bad/flaky sector ranges) or from the
 * devices libcdio lists, which keep a Windows-style letter or get one handed out from D. Images
 * mounted at run time live in a process-wide list guarded by g_mountedLock. currentDrives appends
 * them after the system drives, skipping any whose letter a system drive has since taken. The
 * system list is rebuilt on every call, so a changed environment or device set shows on the next
 * query.
 */
#include "drive_map.h"

#include "disc_source.h"

#include <cdio/cdio.h>
#include <cdio/device.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace tavik {

namespace {

// Only the text after the last dot counts, compared without case: "Disc.CUE" passes, while "disc"
// and "disc.cue.bak" do not.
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
        // strtoul stops at the first non-digit, so "100-120" gives first 100 with end on '-', then
        // last 120. A plain "300" gives the one-sector range [300, 300].
        first = std::strtoul(item.c_str(), &end, 10);
        last = first;
        if (end && *end == '-')
            last = std::strtoul(end + 1, nullptr, 10);
        // Ranges are appended, so a second bad= item adds to the earlier ones rather than
        // replacing them.
        ranges.emplace_back(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    }
}

// "bad=...&flaky=..." after the '?' of a path.
void parseSeams(const std::string& query, DriveEntry& entry)
{
    std::stringstream in(query);
    std::string item;
    while (std::getline(in, item, '&')) {
        // rfind(prefix, 0) == 0 is a prefix test. Any other item, including the empty one between
        // "&&", is reported and skipped.
        if (item.rfind("bad=", 0) == 0)
            parseRanges(item.substr(4), entry.badSectors);
        else if (item.rfind("flaky=", 0) == 0)
            parseRanges(item.substr(6), entry.flakySectors);
        else
            std::fprintf(stderr, "Tavik_DLL: VELLORA_DRIVES: ignoring \"%s\" (expected bad= or flaky=)\n",
                item.c_str());
    }
}

// Images added by mountImage stay for the rest of the process. The list is a function-local
// static, so it exists on first use, and every access holds this lock.
std::mutex g_mountedLock;
std::vector<DriveEntry>& mounted() // guarded by g_mountedLock
{
    static std::vector<DriveEntry> images;
    return images;
}

std::vector<DriveEntry> systemDrives()
{
    // A set variable, even an empty one, replaces the libcdio scan entirely; an empty value yields
    // no drives at all.
    if (const char* spec = std::getenv("VELLORA_DRIVES"))
        return parseDriveSpec(spec);

    std::vector<DriveEntry> drives;
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    if (!devices)
        return drives;
    char letter = 'D';
    // The loop ends once the handed-out letter passes Z; later devices get no drive.
    for (char** d = devices; *d && letter <= 'Z'; ++d) {
        DriveEntry entry;
        entry.path = *d;
        // Windows names a drive by its letter ("D:", "\\.\D:"): the drive keeps it. Elsewhere letters
        // are handed out in order from D.
        const size_t n = entry.path.size();
        // For example, "\\.\E:" ends in "E:", so the drive is E, and the counter for handed-out
        // letters does not advance.
        if (n >= 2 && entry.path[n - 1] == ':' && std::isalpha(static_cast<unsigned char>(entry.path[n - 2])))
            entry.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry.path[n - 2])));
        else
            entry.letter = letter++;
        drives.push_back(std::move(entry));
    }
    // The entries hold their own std::string copies of the names, so the libcdio list can be freed
    // here.
    cdio_free_device_list(devices);
    return drives;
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
        // An item must be a letter, '=', and at least one path character: "E=/dev/sr0" is
        // accepted, while "E=" and "EE=x" are rejected.
        if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) {
            std::fprintf(
                stderr, "Tavik_DLL: VELLORA_DRIVES: ignoring \"%s\" (expected LETTER=PATH)\n", item.c_str());
            continue;
        }
        DriveEntry entry;
        entry.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
        entry.path = item.substr(2);
        // The first of the two markers found gives the '?' where the query starts. Everything
        // after it is read as bad=/flaky= items and then cut off, so "D=/x.cue?bad=5&flaky=7-9"
        // leaves the path /x.cue.
        for (const char* seam : { "?bad=", "?flaky=" }) {
            if (auto q = entry.path.find(seam); q != std::string::npos) {
                parseSeams(entry.path.substr(q + 1), entry);
                entry.path.erase(q);
                break;
            }
        }
        // The image flag is taken from the cut path, so a seam query does not hide the ".cue"
        // extension.
        entry.image = looksLikeImage(entry.path);
        bool duplicate = false;
        for (const auto& d : drives)
            duplicate |= d.letter == entry.letter;
        if (duplicate) {
            std::fprintf(
                stderr, "Tavik_DLL: VELLORA_DRIVES: letter %c given twice, first one kept\n", entry.letter);
            continue;
        }
        drives.push_back(std::move(entry));
    }
    return drives;
}

std::vector<DriveEntry> currentDrives()
{
    std::vector<DriveEntry> drives = systemDrives();
    const std::lock_guard lock(g_mountedLock);
    for (const auto& image : mounted()) {
        bool taken = false;
        for (const auto& d : drives)
            taken |= d.letter == image.letter;
        if (!taken) // a drive that came later keeps its letter
            drives.push_back(image);
    }
    return drives;
}

// The sheet is opened here only to prove it reads as a disc, and that source is then dropped. The
// stored path is absolute and lexically normalised, so a relative name and an absolute name for
// the same sheet get the same letter.
char mountImage(const std::string& path, std::string& error)
{
    error.clear();
    if (!looksLikeImage(path)) {
        error = path + ": not a disc image sheet (.cue or .toc expected)";
        return 0;
    }
    std::error_code ec;
    std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    // If the absolute path cannot be formed, the path is kept as given.
    if (ec)
        full = path;
    if (OpenError why; !openImage(full, why)) {
        // For a sheet, NoDisc means nothing is at the path, so the caller gets a plainer message.
        error = why.fault == OpenFault::NoDisc ? path + ": no such file" : why.message;
        return 0;
    }
    // libcdio is scanned before the lock is taken, so the device scan never runs while the lock is
    // held.
    const std::vector<DriveEntry> drives = systemDrives();
    const std::lock_guard lock(g_mountedLock);
    // Mounting the same sheet again returns its letter with error left empty.
    for (const auto& image : mounted())
        if (image.path == full)
            return image.letter;
    // Letters are tried from Z downward, skipping those used by system or mounted drives. With D
    // and E on the system and nothing mounted, the first mount gets Z and the next gets Y.
    for (char letter = 'Z'; letter >= 'A'; --letter) {
        bool taken = false;
        for (const auto& d : drives)
            taken |= d.letter == letter;
        for (const auto& d : mounted())
            taken |= d.letter == letter;
        if (taken)
            continue;
        DriveEntry entry;
        entry.letter = letter;
        entry.path = full;
        entry.image = true;
        mounted().push_back(entry);
        return letter;
    }
    error = "every drive letter is in use";
    return 0;
}

} // namespace tavik

/*
 * Reads and writes the local store of xmcd entries. findInStore collects the category folders
 * under root, sorts them, and tries root/category/<disc id> in each until an entry's listed ids
 * and offsets fit the disc. saveToStore checks that the category and id can serve as path parts,
 * creates the folder and replaces the file whole. readSmallFile caps every read at kMaxEntryBytes.
 */
#include "local_store.h"

#include "diagnostics.h"

#include "common/replace_file.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace quenby {

namespace {

// A missing or non-regular file gives nullopt silently; an oversized or unreadable one gives
// nullopt with a warning.
std::optional<std::string> readSmallFile(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec)
        return std::nullopt;
    // The size is checked before the buffer is allocated, so an oversized file is never loaded.
    if (size > kMaxEntryBytes) {
        warn("%s: larger than %zu bytes, not read", path.string().c_str(), kMaxEntryBytes);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    // A read that falls short, for example because the file shrank after its size was taken, is
    // treated as unreadable.
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        warn("%s: cannot be read", path.string().c_str());
        return std::nullopt;
    }
    return text;
}

} // namespace

// Only letters, digits, '_' and '-' are allowed, so a category can hold no '/', '.' or "..". It
// therefore always names one folder directly under root.
bool isCategoryName(std::string_view text)
{
    if (text.empty() || text.size() > 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-';
    });
}

std::optional<FoundEntry> findInStore(const fs::path& root, const DiscIdentity& disc)
{
    std::error_code ec;
    std::vector<std::string> categories;
    // Any listing error ends the loop quietly. An unreadable root yields no categories, and so
    // nullopt.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isCategoryName(name) && it->is_directory(ec))
            categories.push_back(name);
    }
    // Sorting makes the choice among several matching categories the same on every run.
    std::sort(categories.begin(), categories.end());
    const std::string id = disc.idText();
    for (const auto& category : categories) {
        const auto text = readSmallFile(root / category / id);
        if (!text)
            continue;
        XmcdEntry entry = parseXmcd(*text);
        // An entry whose list of disc ids leaves out this id is skipped. An entry with no list at
        // all is accepted.
        if (!entry.discIds.empty()
            && std::find(entry.discIds.begin(), entry.discIds.end(), id) == entry.discIds.end()) {
            warn("%s/%s: filed under another disc id, skipped", category.c_str(), id.c_str());
            continue;
        }
        // Two discs can share an id; the offsets tell them apart.
        if (!entry.offsets.empty() && entry.offsets != disc.offsets) {
            warn("%s/%s: another disc with the same id, skipped", category.c_str(), id.c_str());
            continue;
        }
        return FoundEntry { category, id, std::move(entry), *text };
    }
    return std::nullopt;
}

bool saveToStore(
    const fs::path& root, const std::string& category, const std::string& discId, const std::string& text)
{
    // The disc id must be exactly 8 lowercase hex digits: "ABCDEF01" is refused.
    if (!isCategoryName(category) || discId.size() != 8
        || discId.find_first_not_of("0123456789abcdef") != std::string::npos) {
        warn("not saved: category \"%s\" or disc id \"%s\" unfit for a file name", category.c_str(),
            discId.c_str());
        return false;
    }
    const fs::path folder = root / category;
    std::error_code ec;
    // create_directories succeeds quietly when the folder already exists.
    fs::create_directories(folder, ec);
    if (ec) {
        warn("not saved: cannot create %s: %s", folder.string().c_str(), ec.message().c_str());
        return false;
    }
    std::string error;
    if (!vlr::replaceFileWhole(folder / discId, text, error)) {
        warn("not saved: %s", error.c_str());
        return false;
    }
    return true;
}

} // namespace quenby

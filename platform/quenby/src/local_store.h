// The local CDDB store: the freedb layout <category>/<8-hex disc id>, one xmcd entry per file.
#pragma once

#include "disc_identity.h"
#include "xmcd.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quenby {

// A store file or a server answer is never read past this.
inline constexpr size_t kMaxEntryBytes = 1 << 20;

struct FoundEntry {
    std::string category;
    std::string discId; // as the entry is filed
    XmcdEntry entry;
    std::string text; // the entry as read, for saving
};

// $VELLORA_CDDB_DIR, else $XDG_DATA_HOME/vellora/cddb, else ~/.local/share/vellora/cddb
// (Windows: %APPDATA%\Vellora\cddb).
std::filesystem::path storeRoot();

// A word fit to be a category: a folder name and a protocol word at once.
bool isCategoryName(std::string_view text);

// The entry filed under the disc's id in any category whose track offsets (when it lists them) are the
// disc's; categories are tried in name order.
std::optional<FoundEntry> findInStore(const std::filesystem::path& root, const DiscIdentity& disc);

// Files the entry as root/category/discId, replacing a previous one whole (written aside, then
// renamed). False, with a diagnostic, when anything fails; nothing half-written is left.
bool saveToStore(const std::filesystem::path& root, const std::string& category, const std::string& discId,
    const std::string& text);

} // namespace quenby

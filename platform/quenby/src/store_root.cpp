/*
 * Picks the store root: VELLORA_CDDB_DIR if set and non-empty, else vellora/cddb under
 * XDG_DATA_HOME, else under HOME/.local/share, with "." standing in for an unset or empty HOME.
 */
#include "local_store.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace quenby {

fs::path storeRoot()
{
    if (const char* dir = std::getenv("VELLORA_CDDB_DIR"); dir && *dir)
        return dir;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "vellora" / "cddb";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "vellora" / "cddb";
}

} // namespace quenby

// Windows: the store lives in the user's roaming application data, like the rest of the program's data.
#include "local_store.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace quenby {

fs::path storeRoot()
{
    if (const char* dir = std::getenv("VELLORA_CDDB_DIR"); dir && *dir)
        return dir;
    if (const wchar_t* data = _wgetenv(L"APPDATA"); data && *data)
        return fs::path(data) / L"Vellora" / L"cddb";
    return fs::path(L".") / L"Vellora" / L"cddb";
}

} // namespace quenby

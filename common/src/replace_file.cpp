#include "common/replace_file.h"

#include "common/output_file.h"

namespace vlr {

bool replaceFileWhole(const std::filesystem::path& target, std::string_view text, std::string& error)
{
    return writeWholeFile(target, text, true, error, true); // a link there gives way, as any old entry
}

} // namespace vlr

// A small text file (log, cue sheet) written whole through the shared output opener.
#pragma once

#include <filesystem>
#include <string>

namespace vlr::report {

// False with the reason (the path named) when the file cannot be created or written completely.
bool writeTextFile(
    const std::filesystem::path& path, const std::string& text, bool overwrite, std::string& error);

} // namespace vlr::report

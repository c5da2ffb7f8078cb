// Replacing a small file whole, so that a reader finds the old text or the new one, never a part.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vlr {

// Writes text whole over target through OutputFile (common/output_file.h). False, with
// the reason naming the file in error, when anything fails; then nothing half-written is left behind.
bool replaceFileWhole(const std::filesystem::path& target, std::string_view text, std::string& error);

} // namespace vlr

// The destination of one conversion, through the one output-file writer (common/output_file.h): written
// under a partial name, renamed over the destination when complete. The converter's own style is to throw
// ConvertError; these turn the writer's results into that.
#pragma once

#include "common/output_file.h"

#include <string>

namespace morrel {

// Starts the destination (any regular file of that name is replaced once the conversion is complete).
void openDestination(vlr::OutputFile& out, const std::string& path);
// Throws ConvertError with the writer's reason when ok is false.
void requireWritten(const vlr::OutputFile& out, bool ok);
// Finishes and places the file; a stopped conversion's part only where no file was before (else it goes).
void placeDestination(vlr::OutputFile& out, bool complete);

} // namespace morrel

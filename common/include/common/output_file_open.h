// The one way an output file is opened: never through a symbolic link, never into a FIFO, device,
// directory or anything else that is not a regular file.
#pragma once

#include <filesystem>
#include <string>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace vlr {

// Opens path for writing (O_CLOEXEC) and returns the descriptor, or -1 with error set.
// A regular file already at path is truncated when overwrite is true and refused otherwise.
// A symbolic link at path is refused, a dangling one too, so nothing is created where it points.
// A FIFO, device, socket or directory is refused without blocking (it is opened O_NONBLOCK and
// checked with fstat before anything is written or truncated).
// error holds the reason without the path, e.g. "is a symbolic link (not written through)";
// callers name the file themselves.
int openOutputFile(const std::filesystem::path& path, bool overwrite, std::string& error);

#ifndef _WIN32
// Why something of this file type is not written to, e.g. "is a FIFO, not a regular file".
const char* notRegularFileReason(mode_t mode);
#endif

} // namespace vlr

// The file a tag is written into, opened so that a symbolic link, a FIFO or a device is never touched.
#pragma once

#include "tags/descriptor_stream.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vlr {

// Opens an existing regular file for TagLib, read-only or for update. Null with the reason in `error`
// for a symbolic link (dangling too), anything but a regular file, or a file that cannot be opened.
std::unique_ptr<DescriptorStream> openTagStream(
    const std::filesystem::path& file, bool forUpdate, std::string& error);

} // namespace vlr

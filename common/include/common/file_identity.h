// Which file a descriptor stands for, so that a writer can remove the file it created and never one that
// took its place meanwhile, nor a link or a device.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vlr {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool regular = false; // a plain file: no folder, device, pipe or link
    bool known = false;
};

FileIdentity identityOf(int fd);

// Removes path when the name itself (a link is not followed) still stands for the plain file `created`.
void removeIfSame(const std::filesystem::path& path, const FileIdentity& created);

} // namespace vlr

// POSIX: mkostemp in the temporary folder, unlinked at once, so only the descriptor keeps the file.
#include "pipeline/spill_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <system_error>
#include <unistd.h>

namespace vlr {

std::unique_ptr<SpillFile> SpillFile::create(std::string& error)
{
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return nullptr;
    }
    std::string name = (dir / "vellora-spill-XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file in " + dir.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    ::unlink(name.c_str());
    return std::unique_ptr<SpillFile>(new SpillFile(fd));
}

} // namespace vlr

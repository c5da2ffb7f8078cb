// Windows: libcdio-paranoia is not part of this build, so secure reads are always our own two passes
// compared, with disagreeing sectors re-read.
#include "verify/sector_reader.h"

namespace vlr::verify {

std::unique_ptr<SectorReader> openParanoiaReader(DriveLetter, std::string& why)
{
    why = "libcdio-paranoia is not part of the Windows build";
    return nullptr;
}

} // namespace vlr::verify

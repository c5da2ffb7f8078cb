#include "destination.h"

#include "convert_error.h"

namespace morrel {

void openDestination(vlr::OutputFile& out, const std::string& path)
{
    // Only ever a regular file, never reached through a symbolic link (see openOutputFile).
    if (!out.open(path, true))
        throw ConvertError(path, "cannot create: " + out.reason());
}

void requireWritten(const vlr::OutputFile& out, bool ok)
{
    if (!ok)
        throw ConvertError(out.path().string(), "cannot write: " + out.reason());
}

void placeDestination(vlr::OutputFile& out, bool complete)
{
    requireWritten(out, out.finish());
    if (!out.commit(complete) && complete)
        requireWritten(out, false);
}

} // namespace morrel

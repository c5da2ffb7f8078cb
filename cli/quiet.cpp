#include "quiet.h"

namespace cli {

namespace {
bool g_quiet = false; // set once, from the command line, before any thread starts
} // namespace

void setQuiet(bool quiet)
{
    g_quiet = quiet;
}

bool quiet()
{
    return g_quiet;
}

} // namespace cli

#include "diagnostics.h"

#include <cstdio>

namespace morrel {

namespace {

// A file name may hold line feeds or escape codes; the diagnostic stays one plain line.
std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text)
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    return out;
}

} // namespace

void reportFailure(const std::string& file, const std::string& reason)
{
    const std::string line = "Morrel_DLL: " + printable(file) + ": " + printable(reason) + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace morrel

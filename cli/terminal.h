// What a stream may show: colours only on a terminal that can show them, and never when the user set
// NO_COLOR (any value but empty) or TERM=dumb.
#pragma once

#include <cstdio>

namespace cli {

bool colourWanted(std::FILE* stream);

// The escape sequences for an outcome word, or "" when colours are not wanted.
struct Colours {
    const char* on;
    const char* off;
};
Colours outcomeColours(std::FILE* stream, const char* outcome);

} // namespace cli

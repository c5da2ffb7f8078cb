/*
 * Decides whether a stream gets ANSI colours, and picks an outcome's escape pair: green for done,
 * bold red for failed, yellow for anything else.
 */
#include "terminal.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace cli {

bool colourWanted(std::FILE* stream)
{
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour && *noColour)
        return false;
    const char* term = std::getenv("TERM");
    if (!term || !std::strcmp(term, "dumb"))
        return false;
    // Redirected output, which is not a terminal, gets no colour even with a suitable TERM.
    return isatty(fileno(stream)) == 1;
}

Colours outcomeColours(std::FILE* stream, const char* outcome)
{
    if (!colourWanted(stream))
        return { "", "" };
    if (!std::strcmp(outcome, "done"))
        return { "\033[32m", "\033[0m" };
    if (!std::strcmp(outcome, "failed"))
        return { "\033[1;31m", "\033[0m" };
    return { "\033[33m", "\033[0m" };
}

} // namespace cli

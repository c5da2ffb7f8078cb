// lookup: placeholder until its engine part lands.
#include "verbs.h"

#include <cstdio>

int verbLookup(int, char**)
{
    std::fprintf(stderr, "vellora-cli: lookup is not available in this build\n");
    return 1;
}

// rip: placeholder until its engine part lands.
#include "verbs.h"

#include <cstdio>

int verbRip(int, char**)
{
    std::fprintf(stderr, "vellora-cli: rip is not available in this build\n");
    return 1;
}

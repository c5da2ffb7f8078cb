// play: placeholder until its engine part lands.
#include "verbs.h"

#include <cstdio>

int verbPlay(int, char**)
{
    std::fprintf(stderr, "vellora-cli: play is not available in this build\n");
    return 1;
}

// convert: placeholder until its engine part lands.
#include "verbs.h"

#include <cstdio>

int verbConvert(int, char**)
{
    std::fprintf(stderr, "vellora-cli: convert is not available in this build\n");
    return 1;
}

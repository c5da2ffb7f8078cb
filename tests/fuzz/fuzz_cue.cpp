// Cue sheets, as a drive mapped to a .cue image reads them.
#include "fuzz_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openSheet(false, data, size);
    return 0;
}

// cdrdao .toc sheets, as a drive mapped to a .toc image reads them.
#include "fuzz_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openSheet(true, data, size);
    return 0;
}

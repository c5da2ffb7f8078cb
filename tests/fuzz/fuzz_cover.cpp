// The cover picture the disc information window decodes from a metadata source's download.
#include "CoverImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QImage image = vellora::DecodeCover(data, size);
    (void)image.isNull();
    return 0;
}

// MP3 input of the file converter: opened as for a conversion and decoded frame by frame to the end.
#include "convert_error.h"
#include "fuzz_support.h"
#include "mp3_source.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::putFile("input.mp3", data, size);
    try {
        morrel::Mp3Source source(path);
        std::vector<unsigned char> room(source.roomNeeded());
        while (!source.next(room).empty())
            source.consumed();
    } catch (const morrel::ConvertError&) {
        // A refusal with a reason is the expected end of bad input.
    }
    return 0;
}

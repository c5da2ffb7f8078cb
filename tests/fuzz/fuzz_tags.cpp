// The tag reader on MP3, WAV and FLAC files. The input's first byte picks the format (its value modulo 3:
// MP3, WAV, FLAC), the rest is the file.
#include "fuzz_support.h"
#include "tags/tag_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kNames[] = { "input.mp3", "input.wav", "input.flac" };
    const std::string path = fuzz::putFile(kNames[data[0] % 3], data + 1, size - 1);
    vlr::TagSet tags;
    std::string error;
    vlr::readTags(path, tags, error);
    return 0;
}

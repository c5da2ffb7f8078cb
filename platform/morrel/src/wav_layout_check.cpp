/*
 * Reads only the 12-byte header and, for RIFF, each chunk header after it, seeking from chunk to
 * chunk until the data chunk. The other recognised layouts pass without any size check.
 */
#include "wav_layout_check.h"

#include "convert_error.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace morrel {

namespace {

uint32_t littleEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

bool startsAs(const char* head, const char* magic, size_t size)
{
    return std::memcmp(head, magic, size) == 0;
}

} // namespace

void checkWavLayout(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw ConvertError(path, "cannot open");
    const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
    in.seekg(0);
    char head[12];
    if (!in.read(head, sizeof head))
        throw ConvertError(path, fileSize == 0 ? "not a WAV file (empty)" : "not a WAV file (too short)");
    // RIFF needs WAVE at offset 8 as well. RIFX, RF64 and BW64 need WAVE too, while Wave64 is
    // recognised by its first 8 bytes alone.
    const bool wave = startsAs(head + 8, "WAVE", 4);
    const bool riff = wave && startsAs(head, "RIFF", 4);
    const bool otherLayout
        = (wave && (startsAs(head, "RIFX", 4) || startsAs(head, "RF64", 4) || startsAs(head, "BW64", 4)))
        || startsAs(head, "riff\x2E\x91\xCF\x11", 8); // the start of Wave64's GUID
    if (!riff && !otherLayout)
        throw ConvertError(path, "not a WAV file (no RIFF/WAVE header)");
    if (!riff)
        return; // libsndfile checks the sizes of the other layouts

    uint64_t position = sizeof head;
    char chunk[8];
    while (in.read(chunk, sizeof chunk)) {
        position += sizeof chunk;
        const uint32_t size = littleEndian32(chunk + 4);
        // For example, with position 44 after the data header in a 1000-byte file, up to 956 bytes
        // are accepted, and 957 throws.
        if (std::memcmp(chunk, "data", 4) == 0) {
            // 0xFFFFFFFF: a stream recorder never went back to write the length; the data runs to the end.
            if (size != 0xFFFFFFFFu && size > fileSize - position)
                throw ConvertError(path,
                    "truncated: the data chunk announces " + std::to_string(size) + " bytes, the file holds "
                        + std::to_string(fileSize - position));
            return;
        }
        // For example, a 13-byte chunk takes up 14 bytes.
        position += size + (size & 1u); // chunks are padded to an even size
        // A chunk reaching past the end, or a failed read, ends the walk without an error.
        if (position > fileSize)
            return;
        in.seekg(static_cast<std::streamoff>(position));
    }
}

} // namespace morrel

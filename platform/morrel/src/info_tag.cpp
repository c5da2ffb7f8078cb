#include "info_tag.h"

#include <array>
#include <cstring>
#include <fstream>

namespace morrel {

namespace {

uint32_t bigEndian32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Where the tag of a Layer III frame starts: after the 4-byte header and the side information,
// whose size depends on the MPEG version and on mono or not.
std::optional<size_t> tagOffset(const unsigned char* header)
{
    const bool sync = header[0] == 0xFF && (header[1] & 0xE0) == 0xE0;
    const int version = (header[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (header[1] >> 1) & 3; // 1: Layer III
    if (!sync || version == 1 || layer != 1)
        return std::nullopt;
    const bool mono = (header[3] >> 6) == 3;
    const size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return 4 + sideInfo;
}

} // namespace

std::optional<uint32_t> announcedFrameCount(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 10> id3 {};
    if (!in.read(reinterpret_cast<char*>(id3.data()), id3.size()))
        return std::nullopt;
    std::streamoff start = 0;
    if (std::memcmp(id3.data(), "ID3", 3) == 0) {
        // Syncsafe size: 7 bits a byte; a footer adds another 10 bytes.
        start = 10 + ((id3[6] & 0x7F) << 21 | (id3[7] & 0x7F) << 14 | (id3[8] & 0x7F) << 7 | (id3[9] & 0x7F));
        if (id3[5] & 0x10)
            start += 10;
    }
    std::array<unsigned char, 4 + 32 + 12> frame {};
    in.clear();
    in.seekg(start);
    if (!in.read(reinterpret_cast<char*>(frame.data()), frame.size()))
        return std::nullopt;
    const auto offset = tagOffset(frame.data());
    if (!offset)
        return std::nullopt;
    const unsigned char* tag = frame.data() + *offset;
    if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0)
        return std::nullopt;
    const uint32_t flags = bigEndian32(tag + 4);
    if (!(flags & 1))
        return std::nullopt;
    return bigEndian32(tag + 8);
}

} // namespace morrel

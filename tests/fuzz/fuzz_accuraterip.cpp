// The AccurateRip database's answer for a disc, parsed and compared with a rip's checksums.
#include "verify/accuraterip_reply.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first 13 bytes choose the disc the answer should be for (track count and ids), so chunks that
    // match it are reached; the rest is the answer.
    if (size < 13)
        return 0;
    vlr::verify::AccurateRipId id;
    id.audioTracks = data[0];
    std::memcpy(&id.id1, data + 1, 4);
    std::memcpy(&id.id2, data + 5, 4);
    std::memcpy(&id.freedb, data + 9, 4);
    const std::string_view body(reinterpret_cast<const char*>(data) + 13, size - 13);
    std::vector<vlr::verify::ReplyChunk> chunks;
    std::string error;
    if (!vlr::verify::parseReply(body, id, chunks, error))
        return 0;
    for (size_t track = 0; track <= id.audioTracks; ++track)
        vlr::verify::describe(vlr::verify::compareTrack(chunks, track, 0x12345678u, 0x9abcdef0u));
    return 0;
}

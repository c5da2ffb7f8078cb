// A MusicBrainz disc id answer (JSON), read into release candidates.
#include "meta/musicbrainz_reply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    std::string error;
    // Our disc id, so the medium that holds it is picked; then as a fuzzy answer by track count.
    vlr::meta::parseMusicBrainzReply(json, "XzPS7vW.HPHsYemQh0HBUGr8vuU-", 3, 1, error);
    vlr::meta::parseMusicBrainzReply(json, "", 3, 1, error);
    return 0;
}

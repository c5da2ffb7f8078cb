// The frame count a Xing/Info tag announces at the start of an MP3. libmpg123 quietly trusts the file's
// size over the tag, so a cut-off download would otherwise convert as if it were whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morrel {

// Audio frames (the tag's own frame not counted) announced by the tag of the first frame after an
// optional ID3v2 tag; nothing when the file starts otherwise or its tag gives no count.
std::optional<uint32_t> announcedFrameCount(const std::string& path);

} // namespace morrel

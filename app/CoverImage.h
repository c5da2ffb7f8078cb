// The front cover a metadata source fetched, decoded for the window. The bytes come from the network,
// so the picture's size is read from its header first and a picture no cover needs is never decoded.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace vellora {

inline constexpr size_t kMaxCoverFileBytes = 10 * 1024 * 1024; // what the engine keeps at most
inline constexpr int kMaxCoverSide = 4096; // pixels each way; archive covers are 500 or 1200

// The picture of a JPEG or PNG file, or a null image when the bytes are neither, the file or the
// picture is larger than a cover, or it does not decode.
QImage DecodeCover(const uint8_t* bytes, size_t size);

} // namespace vellora

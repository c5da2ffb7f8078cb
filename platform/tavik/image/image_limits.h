// Bounds that keep a hostile or broken image from exhausting memory or time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavik::image {

inline constexpr uint32_t kSectorBytes = 2352;
// 100 minutes: more than any pressed or recordable CD holds.
inline constexpr uint32_t kMaxDiscSectors = 100 * 60 * 75;
inline constexpr uint64_t kMaxBinBytes = uint64_t { kMaxDiscSectors } * kSectorBytes;
// A real sheet for 99 tracks with every optional line stays far below this.
inline constexpr uint64_t kMaxSheetBytes = 1 << 20;
inline constexpr size_t kMaxTokens = 200000;
inline constexpr size_t kMaxTracks = 99;

} // namespace tavik::image

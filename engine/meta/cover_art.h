// The front cover of a release from the Cover Art Archive: <base>/release/<mbid>/front-500, its
// redirect followed, at most 10 MB, kept only when its first bytes say JPEG or PNG.
#pragma once

#include "meta/disc_metadata.h"

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace vlr::meta {

inline constexpr size_t kMaxCoverBytes = 10 * 1024 * 1024;

// "image/jpeg", "image/png", or empty when the bytes are neither.
std::string imageMime(std::string_view bytes);

// The image at url, redirects followed. False with the reason (none, not an image, too large, network);
// cover untouched then.
bool fetchCover(const std::string& url, CoverArt& cover, std::chrono::milliseconds timeout,
    const std::atomic<bool>& cancel, std::string& error);

// The release's front cover from the archive, as fetchCover.
bool fetchFrontCover(const std::string& baseUrl, const std::string& releaseId, CoverArt& cover,
    std::chrono::milliseconds timeout, const std::atomic<bool>& cancel, std::string& error);

} // namespace vlr::meta

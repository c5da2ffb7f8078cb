// How long an audio file really is: every frame decoded and counted, so a file cut short or damaged
// inside shows, whatever its headers claim.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vlr {

struct AudioLength {
    uint64_t frames = 0; // sample frames decoded, at the file's own rate
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
};

// Anything libsndfile reads (WAV, FLAC, MP3, Ogg Vorbis and Opus, ...); nullopt with the reason when the
// file cannot be opened or stops decoding before its end.
std::optional<AudioLength> decodedLength(const std::filesystem::path& path, std::string& error);

} // namespace vlr

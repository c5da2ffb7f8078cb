// Writing and reading the tags of a complete MP3, WAV, FLAC, Opus, Ogg Vorbis or WavPack file; the format
// follows the file name's extension (.mp3, .wav, .flac, .opus, .ogg, .wv, any case).
#pragma once

#include "tags/tag_set.h"

#include <filesystem>
#include <string>

namespace vlr {

// Replaces the file's tags by `tags` (MP3: ID3v2 only, plus ID3v1 when asked; WAV: RIFF INFO and an id3
// chunk; FLAC, Opus, Ogg Vorbis: Vorbis comments and a front-cover picture; WavPack: an APEv2 tag). The audio
// data is left as it is. Refuses symbolic links and anything but a regular file. False with the reason in
// `error`.
bool writeTags(
    const std::filesystem::path& file, const TagSet& tags, const TagOptions& options, std::string& error);

// Reads what the file holds into `tags` (fields it lacks stay empty). A file without tags is no error.
bool readTags(const std::filesystem::path& file, TagSet& tags, std::string& error);

// Carries the tags of `source` over to `destination`, as after a conversion between formats. When the source
// holds none (or is not named as an MP3, WAV or FLAC file), the destination is left untouched.
bool copyTags(const std::filesystem::path& source, const std::filesystem::path& destination,
    const TagOptions& options, std::string& error);

} // namespace vlr

// The files a sheet names, as a stream of bytes at byte offsets: raw bins as they are, WAVE and FLAC
// files decoded to 16-bit little-endian stereo PCM (4 bytes a sample frame, 2352 a sector).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tavik::image {

class ImageFile {
public:
    virtual ~ImageFile() = default;
    // Bytes the file serves: the bin's size, or the decoded PCM's.
    virtual uint64_t size() const = 0;
    // Fills bytes from offset (both within size()). False when any of them could not be read or
    // decoded right (a short bin, a damaged FLAC frame); the caller then treats the range as unreadable.
    virtual bool read(uint64_t offset, size_t bytes, uint8_t* out) = 0;
    // True when the bytes are decoded from an audio container rather than read as stored.
    virtual bool decoded() const { return true; }
};

// Each takes over fd (open, a regular file) and closes it; null with a reason when the file is not
// what is asked for. name is the file as the sheet names it, for messages.
std::unique_ptr<ImageFile> openRawFile(int fd, uint64_t size, const std::string& name, std::string& error);
// WAVE (and the other containers libsndfile reads) holding 44.1 kHz 16-bit stereo PCM.
std::unique_ptr<ImageFile> openWaveFile(int fd, const std::string& name, std::string& error);
// FLAC at 44.1 kHz, 16 bits, two channels, with its length in the stream header.
std::unique_ptr<ImageFile> openFlacFile(int fd, const std::string& name, std::string& error);

// What the audio formats demand of a decoded file; "" when it fits, else a clear refusal.
std::string cdAudioMismatch(
    const std::string& name, const char* container, long rate, int channels, int bits);

} // namespace tavik::image

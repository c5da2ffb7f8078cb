// An MPEG audio file decoded by libmpg123 into 44100 Hz 16-bit little-endian stereo, gapless: mono is
// duplicated to both channels, other rates go through libmpg123's own resampler.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct mpg123_handle_struct;

namespace morrel {

class Mp3Source {
public:
    // Opens the file and decodes up to its first samples: a file without any is not an MP3 and throws.
    explicit Mp3Source(std::string path);
    Mp3Source(const Mp3Source&) = delete;
    Mp3Source& operator=(const Mp3Source&) = delete;

    // Decodes the next MPEG frame straight into room, which must hold at least roomNeeded() bytes; returns
    // the bytes written at its start, none at the end. Throws on a damaged stream.
    std::span<const unsigned char> next(std::span<unsigned char> room);
    size_t roomNeeded() const;

    // Bytes of the file the decoder has consumed so far, and the file's size.
    uint64_t consumed() const;
    uint64_t fileSize() const { return fileSize_; }

private:
    // One frame into the decoder's current buffer; empty at the end.
    std::span<const unsigned char> decode();
    void checkFormat();

    std::string path_;
    struct Close {
        void operator()(mpg123_handle_struct* handle) const;
    };
    // Owned from the first line of the constructor on, so a refusal there releases it too.
    std::unique_ptr<mpg123_handle_struct, Close> owner_;
    mpg123_handle_struct* handle_ = nullptr;
    // The first frame, decoded by the constructor to tell an MP3 from anything else.
    std::vector<unsigned char> first_;
    uint64_t fileSize_ = 0;
    // MPEG frames the Info tag announces, when the file has one.
    std::optional<uint32_t> announcedFrames_;
    bool formatSeen_ = false;
    bool ended_ = false;
};

} // namespace morrel

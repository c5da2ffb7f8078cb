/*
 * Decodes a whole audio file through libsndfile and counts its frames, so the length comes from
 * the decoded data and not from header fields. Both a read error partway through and a failure to
 * open return nullopt with a message.
 */
#include "pipeline/audio_length.h"

#include <sndfile.h>

#include <memory>
#include <vector>

namespace vlr {

namespace {
struct CloseSndfile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
} // namespace

std::optional<AudioLength> decodedLength(const std::filesystem::path& path, std::string& error)
{
    SF_INFO info {};
    const std::unique_ptr<SNDFILE, CloseSndfile> in(sf_open(path.string().c_str(), SFM_READ, &info));
    // A channel count of zero would make the read buffer empty.
    if (!in || info.channels <= 0) {
        error = path.string() + ": not an audio file that can be read (" + sf_strerror(in.get()) + ")";
        return std::nullopt;
    }
    AudioLength length;
    length.sampleRate = static_cast<uint32_t>(info.samplerate);
    length.channels = static_cast<uint32_t>(info.channels);
    constexpr sf_count_t kChunkFrames = 16384;
    std::vector<short> buffer(static_cast<size_t>(kChunkFrames) * length.channels);
    // Reads in chunks of 16384 frames until a read returns nothing, adding up the frames actually
    // decoded.
    for (sf_count_t got; (got = sf_readf_short(in.get(), buffer.data(), kChunkFrames)) > 0;)
        length.frames += static_cast<uint64_t>(got);
    // A read that ends early with an error is a damaged file, not a shorter one.
    if (sf_error(in.get()) != SF_ERR_NO_ERROR) {
        error = path.string() + ": " + sf_strerror(in.get());
        return std::nullopt;
    }
    return length;
}

} // namespace vlr

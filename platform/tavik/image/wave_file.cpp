// WAVE files (and AIFF and the rest libsndfile reads) of CD audio, read by sample frame.
#include "image_file.h"
#include "image_limits.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tavik::image {

namespace {

int bitsOf(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        return 0; // compressed
    }
}

class WaveFile final : public ImageFile {
public:
    WaveFile(int fd, SNDFILE* file, uint64_t frames)
        : fd_(fd)
        , file_(file)
        , frames_(frames)
    { }
    ~WaveFile() override
    {
        sf_close(file_);
        ::close(fd_);
    }
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    uint64_t size() const override { return frames_ * 4; }

    bool read(uint64_t offset, size_t bytes, uint8_t* out) override
    {
        const uint64_t first = offset / 4;
        const size_t frames = bytes / 4;
        bool ok = offset % 4 == 0 && bytes % 4 == 0;
        if (first != next_ && sf_seek(file_, static_cast<sf_count_t>(first), SEEK_SET) < 0)
            ok = false;
        samples_.resize(frames * 2);
        sf_count_t got = ok ? sf_readf_short(file_, samples_.data(), static_cast<sf_count_t>(frames)) : 0;
        if (got < 0)
            got = 0;
        next_ = static_cast<size_t>(got) == frames ? first + frames : UINT64_MAX;
        const size_t values = static_cast<size_t>(got) * 2;
        for (size_t i = 0; i < values; ++i) {
            const auto v = static_cast<uint16_t>(samples_[i]);
            out[2 * i] = static_cast<uint8_t>(v);
            out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        std::memset(out + values * 2, 0, bytes - values * 2);
        return ok && static_cast<size_t>(got) == frames;
    }

private:
    int fd_; // ours: libsndfile is told to leave it open, so it is closed once on every path
    SNDFILE* file_;
    uint64_t frames_;
    uint64_t next_ = 0; // the frame the file stands at, UINT64_MAX when unknown
    std::vector<short> samples_;
};

// The sample frames a RIFF WAVE file's data chunk says it holds; 0 when the file is no plain RIFF
// WAVE or says nothing usable (a writer that never came back to fill in the size leaves 0 or ~0).
uint64_t declaredFrames(int fd)
{
    uint8_t head[12];
    if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)
        || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return 0;
    uint64_t at = 12;
    for (int chunks = 0; chunks < 64; ++chunks) {
        uint8_t chunk[8];
        if (::pread(fd, chunk, sizeof chunk, static_cast<off_t>(at)) != static_cast<ssize_t>(sizeof chunk))
            return 0;
        const uint32_t size = uint32_t { chunk[4] } | uint32_t { chunk[5] } << 8 | uint32_t { chunk[6] } << 16
            | uint32_t { chunk[7] } << 24;
        if (std::memcmp(chunk, "data", 4) == 0)
            return size == 0xFFFFFFFFu ? 0 : size / 4;
        at += 8 + uint64_t { size } + (size & 1);
    }
    return 0;
}

} // namespace

std::unique_ptr<ImageFile> openWaveFile(int fd, const std::string& name, std::string& error)
{
    SF_INFO info {};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        error = "\"" + name + "\": not an audio file libsndfile reads (" + sf_strerror(nullptr) + ")";
        ::close(fd);
        return nullptr;
    }
    SF_FORMAT_INFO format {};
    format.format = info.format & SF_FORMAT_TYPEMASK;
    sf_command(file, SFC_GET_FORMAT_INFO, &format, sizeof format);
    const std::string why = cdAudioMismatch(
        name, format.name ? format.name : "the", info.samplerate, info.channels, bitsOf(info.format));
    if (!why.empty() || (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
        error = why.empty() ? "\"" + name + "\": only 16-bit integer samples are read" : why;
        sf_close(file);
        ::close(fd);
        return nullptr;
    }
    // A file cut short (a copy that stopped, a full disk) holds less than its header says: the missing
    // part is the disc's all the same, so it stays in the layout and reads as unreadable sectors.
    uint64_t frames = static_cast<uint64_t>(info.frames);
    if (const uint64_t declared = declaredFrames(fd); declared > frames && declared * 4 <= kMaxBinBytes) {
        std::fprintf(stderr,
            "Tavik_DLL: \"%s\": the file ends %llu sample frames before its header says; "
            "they read as unreadable\n",
            name.c_str(), static_cast<unsigned long long>(declared - frames));
        frames = declared;
    }
    return std::make_unique<WaveFile>(fd, file, frames);
}

} // namespace tavik::image

// Bins read as stored, through a large stream buffer: rips read sector after sector.
#include "image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tavik::image {

namespace {

class RawFile final : public ImageFile {
public:
    RawFile(std::FILE* file, uint64_t size)
        : buffer_(std::make_unique<char[]>(kStreamBuffer))
        , file_(file)
        , size_(size)
    {
        // The C library ignores the size of a buffer it is asked to allocate itself.
        std::setvbuf(file_.get(), buffer_.get(), _IOFBF, kStreamBuffer);
    }

    uint64_t size() const override { return size_; }
    bool decoded() const override { return false; }

    bool read(uint64_t offset, size_t bytes, uint8_t* out) override
    {
        size_t got = 0;
        // Seeking only when the position moves keeps the stream's buffer (a seek drops it and costs
        // a system call per sector).
        if (offset == next_ || fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) == 0)
            got = std::fread(out, 1, bytes, file_.get());
        next_ = got == bytes ? offset + bytes : UINT64_MAX;
        if (got < bytes) {
            // The bin shrank or failed under us.
            std::clearerr(file_.get());
            std::memset(out + got, 0, bytes - got);
        }
        return got == bytes;
    }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    static constexpr size_t kStreamBuffer = 64 * 1024;
    std::unique_ptr<char[]> buffer_; // declared first: outlives the stream that uses it
    std::unique_ptr<std::FILE, Closer> file_;
    uint64_t size_;
    uint64_t next_ = UINT64_MAX; // where the stream stands, UINT64_MAX when unknown
};

} // namespace

std::unique_ptr<ImageFile> openRawFile(int fd, uint64_t size, const std::string& name, std::string& error)
{
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        error = "cannot open bin file \"" + name + "\": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<RawFile>(f, size);
}

std::string cdAudioMismatch(const std::string& name, const char* container, long rate, int channels, int bits)
{
    if (rate == 44100 && channels == 2 && bits == 16)
        return {};
    const std::string depth = bits > 0 ? std::to_string(bits) + "-bit" : "non-PCM";
    return "\"" + name + "\": " + container + " audio is " + std::to_string(rate) + " Hz, " + depth + ", "
        + std::to_string(channels) + (channels == 1 ? " channel" : " channels")
        + "; a CD image needs 44100 Hz, 16-bit, 2 channels";
}

} // namespace tavik::image

#include "wav_writer.h"

#include "convert_error.h"
#include "output_file.h"

namespace morrel {

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBits = 16;
constexpr uint16_t kBlockAlign = kChannels * kBits / 8;
// The RIFF size field counts 36 header bytes besides the audio.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

void put16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, uint32_t v)
{
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}

void putTag(unsigned char* p, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(tag[i]);
}

} // namespace

std::array<unsigned char, 44> wavHeader(uint32_t dataBytes)
{
    std::array<unsigned char, 44> h {};
    putTag(&h[0], "RIFF");
    put32(&h[4], dataBytes + 36);
    putTag(&h[8], "WAVE");
    putTag(&h[12], "fmt ");
    put32(&h[16], 16);
    put16(&h[20], 1); // integer PCM
    put16(&h[22], kChannels);
    put32(&h[24], kRate);
    put32(&h[28], kRate * kBlockAlign);
    put16(&h[32], kBlockAlign);
    put16(&h[34], kBits);
    putTag(&h[36], "data");
    put32(&h[40], dataBytes);
    return h;
}

WavWriter::WavWriter(OutputFile& out)
    : out_(out)
{
    const auto header = wavHeader(0);
    out_.write(header.data(), header.size());
}

void WavWriter::append(const void* data, uint64_t bytes)
{
    if (dataBytes_ + bytes > kMaxDataBytes)
        throw ConvertError(out_.path(), "the audio is too long for a WAV file (over 4 GiB)");
    out_.write(data, bytes);
    dataBytes_ += bytes;
}

void WavWriter::finish()
{
    const auto header = wavHeader(static_cast<uint32_t>(dataBytes_));
    out_.writeAt(0, header.data(), header.size());
}

} // namespace morrel

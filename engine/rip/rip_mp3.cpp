#include "rip/rip_mp3.h"

#include "rip/lame_encoder.h"
#include "rip/output_file.h"
#include "rip/track_reader.h"

#include <algorithm>
#include <bit>

namespace vlr {

namespace {

static_assert(
    std::endian::native == std::endian::little, "sectors hold little-endian samples, fed as they are");

constexpr uint32_t kSectorSamples = VLR_SECTOR_SIZE / 2; // 16-bit, left and right interleaved

// Feeds one sector in pieces no larger than the stream takes, appending what each piece yields.
// False when a piece fails (the stream is then closed) or the file refuses the bytes.
bool encodeSector(EncoderContext& encoder, const int16_t* samples, OutputFile& file, bool& encoderFailed)
{
    // A piece never splits a left/right pair.
    const uint32_t chunk = std::max<uint32_t>(encoder.samplesPerChunk & ~1u, 2);
    for (uint32_t at = 0; at < kSectorSamples; at += chunk) {
        const uint8_t* bytes = nullptr;
        uint32_t count = 0;
        if (!EncodeChunk(encoder, samples + at, std::min(chunk, kSectorSamples - at), &bytes, &count)) {
            encoderFailed = true;
            return false;
        }
        if (count && !file.write(bytes, count))
            return false;
    }
    return true;
}

} // namespace

int32_t ripTrackToMp3(DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress)
{
    TrackReader reader;
    if (!path || !reader.open(drive, track))
        return 0;
    const TrackInfo& info = reader.info();
    if (!LoadLameEncoder())
        return 0;
    EncoderHandle encoder(OpenEncoder());
    if (!encoder)
        return 0;
    OutputFile file;
    if (!file.create(path))
        return 0;

    int32_t result = 1;
    alignas(int16_t) uint8_t buffer[VLR_SECTOR_SIZE] = {};
    uint64_t done = 0; // 100 per sector; wide so a long track cannot wrap it
    for (uint32_t s = info.StartSector; s < info.EndSector; ++s) {
        reader.read(s, buffer);
        if (progress && !progress(static_cast<uint32_t>(done / info.SectorCount))) {
            result = 0; // what was encoded so far is still flushed and completed below
            break;
        }
        bool encoderFailed = false;
        if (!encodeSector(*encoder, reinterpret_cast<const int16_t*>(buffer), file, encoderFailed)) {
            // The file stays as far as it got; a stream that failed is not flushed or completed.
            if (encoderFailed)
                file.close();
            return 0;
        }
        done += 100;
    }
    reader.reportUnreadable("encoded as silence");

    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    FinishEncoder(*encoder, &bytes, &count); // a failed flush is reported but loses only the tail
    if (count && !file.write(bytes, count))
        return 0;
    if (!file.close())
        return 0;
    encoder.reset();
    WriteVbrHeader(path);
    return result;
}

} // namespace vlr

#include "rip/rip_mp3.h"

#include "rip/lame_encoder.h"
#include "rip/track_reader.h"

#include <algorithm>
#include <bit>
#include <string>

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

TrackRipOutcome ripMp3(const TrackRipRequest& request)
{
    TrackRipOutcome outcome;
    TrackReader reader;
    if (!reader.open(request.drive, request.track, outcome.error))
        return outcome;
    const TrackInfo& info = reader.info();
    outcome.sectors = info.SectorCount;
    const std::string encoderFailed = "The MP3 encoder failed on track " + std::to_string(request.track);
    if (!LoadLameEncoder()) {
        outcome.error = "The MP3 encoder library cannot be loaded";
        return outcome;
    }
    EncoderHandle encoder(OpenEncoder());
    if (!encoder) {
        outcome.error = encoderFailed;
        return outcome;
    }
    OutputFile file; // removes its partial on every early return below
    if (!file.open(request.path, request.overwrite)) {
        outcome.error = fileFailure(file);
        return outcome;
    }

    bool cancelled = false;
    alignas(int16_t) uint8_t buffer[VLR_SECTOR_SIZE] = {};
    uint64_t done = 0; // 100 per sector; wide so a long track cannot wrap it
    for (uint32_t s = info.StartSector; s < info.EndSector; ++s) {
        reader.read(s, buffer);
        if (request.progress && !request.progress(static_cast<uint32_t>(done / info.SectorCount))) {
            cancelled = true; // what was encoded so far is still flushed and completed below
            break;
        }
        bool failedInEncoder = false;
        if (!encodeSector(*encoder, reinterpret_cast<const int16_t*>(buffer), file, failedInEncoder)) {
            outcome.error = failedInEncoder ? encoderFailed : fileFailure(file);
            return outcome;
        }
        done += 100;
    }
    outcome.unreadableSectors = reader.unreadable();

    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    FinishEncoder(*encoder, &bytes, &count); // a failed flush is reported but loses only the tail
    if ((count && !file.write(bytes, count)) || !file.finish()) {
        outcome.error = fileFailure(file);
        return outcome;
    }
    encoder.reset();
    WriteVbrHeader(file.workingPath().string().c_str()); // before the file takes its name
    if (!placeRipFile(file, cancelled, outcome.error))
        return outcome;
    outcome.status = cancelled ? RipStatus::Cancelled : RipStatus::Done;
    return outcome;
}

} // namespace vlr

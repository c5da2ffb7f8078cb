#include "rip/rip_wav.h"

#include "common/wav_header.h"
#include "rip/track_reader.h"

namespace vlr {

TrackRipOutcome ripWav(const TrackRipRequest& request)
{
    TrackRipOutcome outcome;
    TrackReader reader;
    if (!reader.open(request.drive, request.track, outcome.error))
        return outcome;
    const TrackInfo& info = reader.info();
    outcome.sectors = info.SectorCount;
    // The header states the size before any audio is read; a length no RIFF size can hold is refused.
    if (info.SectorCount > kMaxWavDataBytes / VLR_SECTOR_SIZE) {
        outcome.error = "Track " + std::to_string(request.track) + " is too long for a WAV file";
        return outcome;
    }
    const WavHeader header = makeWavHeader(info.SectorCount * VLR_SECTOR_SIZE);

    OutputFile file; // removes its partial on every early return below
    if (!file.open(request.path, request.overwrite) || !file.write(header.data(), 8)
        || !file.write(header.data() + 8, header.size() - 8)) {
        outcome.error = fileFailure(file);
        return outcome;
    }

    bool cancelled = false;
    uint8_t buffer[VLR_SECTOR_SIZE] = {};
    uint64_t done = 0; // 100 per sector; wide so a long track cannot wrap it
    uint32_t written = 0;
    for (uint32_t s = info.StartSector; s < info.EndSector; ++s) {
        reader.read(s, buffer);
        if (!file.write(buffer, sizeof buffer)) {
            outcome.error = fileFailure(file);
            return outcome;
        }
        ++written;
        if (request.progress && !request.progress(static_cast<uint32_t>(done / info.SectorCount))) {
            cancelled = true;
            break;
        }
        done += 100;
    }
    outcome.unreadableSectors = reader.unreadable();
    // A stopped rip keeps its file, which then tells its true length.
    if (cancelled) {
        const WavHeader partial = makeWavHeader(written * VLR_SECTOR_SIZE);
        if (!file.writeAt(0, partial.data(), partial.size())) {
            outcome.error = fileFailure(file);
            return outcome;
        }
    }
    if (!placeRipFile(file, cancelled, outcome.error))
        return outcome;
    outcome.status = cancelled ? RipStatus::Cancelled : RipStatus::Done;
    return outcome;
}

} // namespace vlr

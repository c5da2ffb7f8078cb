#include "rip/rip_wav.h"

#include "rip/output_file.h"
#include "rip/track_reader.h"
#include "rip/wav_header.h"

#include <cstdio>

namespace vlr {

int32_t ripTrackToWav(DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress)
{
    TrackReader reader;
    if (!path || !reader.open(drive, track))
        return 0;
    const TrackInfo& info = reader.info();
    // The header states the size before any audio is read; a length no RIFF size can hold is refused.
    if (info.SectorCount > kMaxWavDataBytes / VLR_SECTOR_SIZE) {
        std::fprintf(stderr, "Track %u is too long for a WAV file\n", track);
        return 0;
    }
    const WavHeader header = makeWavHeader(info.SectorCount * VLR_SECTOR_SIZE);

    OutputFile file;
    if (!file.create(path))
        return 0;
    if (!file.write(header.data(), 8) || !file.write(header.data() + 8, header.size() - 8))
        return 0;

    int32_t result = 1;
    uint8_t buffer[VLR_SECTOR_SIZE] = {};
    uint64_t done = 0; // 100 per sector; wide so a long track cannot wrap it
    for (uint32_t s = info.StartSector; s < info.EndSector; ++s) {
        reader.read(s, buffer);
        if (!file.write(buffer, sizeof buffer))
            return 0;
        if (progress && !progress(static_cast<uint32_t>(done / info.SectorCount))) {
            result = 0;
            break;
        }
        done += 100;
    }
    reader.reportUnreadable("written as silence");
    if (!file.close())
        return 0;
    return result;
}

} // namespace vlr

// The disc in the emulated drive, read from a cue sheet over raw files (BINARY little-endian, MOTOROLA
// big-endian audio): its table of contents, what each sector holds, its Q sub-channel and its CD-Text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emudrive {

inline constexpr uint32_t kSector = 2352;
// Between the audio session's last sector and a second session's first track: lead-out, lead-in, pregap.
inline constexpr uint32_t kSessionGap = 6750 + 4500 + 150;

struct DiscTrack {
    int number = 0;
    bool audio = true;
    int mode = 0; // 1 or 2 for data tracks
    uint8_t control = 0; // Q control nibble: 4 data, 1 pre-emphasis, 2 copy permitted, 8 four channels
    int session = 1;
    uint32_t pregapStart = 0; // first sector of INDEX 00 (equals start when there is none)
    uint32_t start = 0; // INDEX 01
    std::vector<uint32_t> indexes; // starts of INDEX 01, 02, ...
    std::string isrc, title, performer, songwriter;
};

// Q sub-channel of one sector (position, ADR 1), in binary: the BCD coding is the reader's job.
struct QPosition {
    int track = 0; // 0xAA in the lead-out
    int index = 0;
    uint8_t control = 0;
    uint32_t relative = 0; // sectors from INDEX 01 (counting down in a pregap)
};

class Disc {
public:
    Disc() = default;
    ~Disc();
    Disc(const Disc&) = delete;
    Disc& operator=(const Disc&) = delete;

    bool load(const std::string& cuePath, std::string& error);

    const std::vector<DiscTrack>& tracks() const { return tracks_; }
    uint32_t leadout() const { return leadout_; }
    const std::string& catalog() const { return catalog_; }
    const DiscTrack* track(int number) const;
    const DiscTrack* trackAt(uint32_t lba) const; // the track whose sectors (INDEX 00 on) hold lba
    int sessions() const { return tracks_.empty() ? 0 : tracks_.back().session; }
    bool hasAudio() const;
    bool hasData() const;

    // The sector as it is on the disc, audio little-endian; false for sectors that exist nowhere
    // (a session gap, or past the lead-out); zeros in gaps a sheet's PREGAP adds.
    bool sector(uint32_t lba, uint8_t out[kSector]) const;
    bool isAudio(uint32_t lba) const;
    QPosition position(uint32_t lba) const;
    // The 12 bytes of the Q sub-channel as the disc carries them (ADR 1, 2 or 3, BCD, CRC).
    void qSubchannel(uint32_t lba, uint8_t out[12]) const;
    // The CD-Text packs of the lead-in (18 bytes each), empty when the sheet has no text.
    const std::vector<uint8_t>& cdText() const { return cdText_; }

private:
    struct File {
        std::string path;
        bool bigEndian = false;
        uint64_t sectors = 0;
        int fd = -1; // kept open: sectors are read one at a time
    };
    // count sectors from lba held by a file from fileSector on (file -1: zeros; -2: nothing there)
    struct Extent {
        uint32_t lba = 0, count = 0;
        int file = -1;
        uint64_t fileSector = 0;
    };
    void buildCdText(const std::string& title, const std::string& performer, const std::string& songwriter);

    std::vector<File> files_;
    std::vector<Extent> extents_;
    std::vector<DiscTrack> tracks_;
    uint32_t leadout_ = 0;
    std::string catalog_;
    std::vector<uint8_t> cdText_;
};

uint16_t crc16(const uint8_t* data, size_t size); // CRC-16/CCITT as the Q sub-channel and CD-Text use it

} // namespace emudrive

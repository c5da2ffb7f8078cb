// Raw sectors of the disc in a drive, with a status per sector: what the offset correction and the
// secure reading build on. Implementations: the drive object's plain reads, and libcdio-paranoia.
#pragma once

#include "disc/drive_access.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vlr::verify {

class SectorReader {
public:
    virtual ~SectorReader() = default;
    // Reads count 2352-byte sectors from lba (all inside the disc). ok[i] is set false for a sector
    // that could not be read; its bytes are then zeros.
    virtual void read(uint32_t lba, size_t count, uint8_t* out, bool* ok) = 0;
    // What the reader is, for the log ("drive D: plain reads", "... libcdio-paranoia").
    virtual std::string describe() const = 0;
    // Makes the next read of sectors near lba come from the disc, not from the drive's cache (which keeps
    // what it read last and hands it out again, errors included, whatever the seek). Nothing to do for
    // an image.
    virtual void defeatCache(uint32_t /*lba*/) { }
};

// Plain reads through the CD reader component's drive object (which stays owned by the caller).
class DriveSectorReader final : public SectorReader {
public:
    explicit DriveSectorReader(I_TAVIKROM& drive)
        : drive_(drive)
    { }
    void read(uint32_t lba, size_t count, uint8_t* out, bool* ok) override;
    std::string describe() const override { return "plain reads"; }

private:
    I_TAVIKROM& drive_;
};

// libcdio-paranoia on a real drive or a cue/bin image libcdio opens itself (full paranoia, retries).
// Null, with the reason, when it cannot open what backs the drive letter, or when the image carries
// test faults that only the drive object injects.
std::unique_ptr<SectorReader> openParanoiaReader(DriveLetter drive, std::string& why);

} // namespace vlr::verify

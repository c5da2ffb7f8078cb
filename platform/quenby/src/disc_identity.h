// Which disc is in the drive: its freedb disc id, worked out from the drive's table of contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenby {

struct DiscIdentity {
    uint32_t id = 0;
    std::vector<uint32_t> offsets; // every track's start in frames, the 150-frame lead-in included
    uint32_t leadout = 0; // likewise
    uint32_t seconds() const { return leadout / 75; } // the disc length a CDDB query gives
    std::string idText() const; // 8 lower-case hex digits
};

// freedb id of a disc: offsets and lead-out in frames with the lead-in included.
uint32_t freedbId(const std::vector<uint32_t>& offsets, uint32_t leadout);

// From an MMC READ TOC (format 0, LBA) answer; nullopt with the reason when it makes no sense.
std::optional<DiscIdentity> identityFromToc(const uint8_t* toc, size_t size, std::string& error);

// Reads the table of contents of the disc in the drive through the CD reader component.
std::optional<DiscIdentity> identifyDisc(char drive, std::string& error);

} // namespace quenby

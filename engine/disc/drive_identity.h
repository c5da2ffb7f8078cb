// What a drive says it is (INQUIRY's vendor, model and revision), for listings and the rip log.
#pragma once

#include "vlr_dll.h"

#include <optional>
#include <string>

namespace vlr {

struct DriveIdentity {
    std::string vendor, model, revision; // without the blanks that pad INQUIRY's fields
    std::string text() const; // "VENDOR MODEL REVISION"
};

// Nothing for a disc image, a letter that names no drive, or a drive that does not answer.
std::optional<DriveIdentity> identifyDrive(DriveLetter drive);

} // namespace vlr

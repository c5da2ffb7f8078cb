// What a user asks of a real drive besides reading: open the tray, read at a given speed.
#pragma once

#include "vlr_dll.h"

namespace vlr {

// False for a disc image, an unknown letter, or a drive that refused.
bool ejectDisc(DriveLetter drive);
// speed: multiples of 1x (75 sectors a second); 0 = as fast as the drive goes.
bool setDriveSpeed(DriveLetter drive, int speed);

} // namespace vlr

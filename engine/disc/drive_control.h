// What a user asks of a real drive besides reading: open the tray, read at a given speed.
#pragma once

#include "vlr_dll.h"

namespace vlr {

// False for a disc image, an unknown letter, or a drive that refused.
bool ejectDisc(DriveLetter drive);
// speed: multiples of 1x (75 sectors a second); 0 = as fast as the drive goes.
bool setDriveSpeed(DriveLetter drive, int speed);

// True when the letter is a real drive whose disc is no longer there (tray open, no medium): what a
// failed read is told apart by. False for an image, or a drive that has its disc.
bool discGone(DriveLetter drive);

// Keeps a real drive's tray shut while it lives (PREVENT ALLOW MEDIUM REMOVAL), so a rip is not cut
// short by the eject button; lets it go again however the rip ends. Nothing for an image, or a drive
// that does not lock.
class TrayLock {
public:
    explicit TrayLock(DriveLetter drive);
    ~TrayLock();
    TrayLock(const TrayLock&) = delete;
    TrayLock& operator=(const TrayLock&) = delete;
    bool locked() const { return cdio_ != nullptr; }

private:
    void* cdio_ = nullptr; // CdIo_t, kept out of this header
};

} // namespace vlr

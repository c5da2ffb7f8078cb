/*
 * Turns a drive letter into its device path through the reader component, then works the device
 * directly with libcdio to eject, set speed, test readiness and lock the tray. Each call opens and
 * destroys its own libcdio handle, except TrayLock, which holds one from constructor to
 * destructor. A disc image or an undescribed letter gives an empty path, and each operation then
 * declines: false from the functions, an unlocked TrayLock.
 */
#include "disc/drive_control.h"

#include "tavik.h"

#include <cdio/cdio.h>
#include <cdio/device.h>
#include <cdio/mmc_ll_cmds.h>

#include <string>

namespace vlr {

namespace {

// The device behind a letter; empty for an image or no drive.
std::string devicePath(DriveLetter drive)
{
    char path[4096];
    uint32_t flags = 0;
    // An image letter gives an empty path, the same as a letter the component cannot describe.
    if (!TVK_DescribeDrive(drive, path, sizeof path, &flags) || (flags & TVK_DRIVE_IMAGE))
        return "";
    return path;
}

} // namespace

bool ejectDisc(DriveLetter drive)
{
    const std::string path = devicePath(drive);
    return !path.empty() && cdio_eject_media_drive(path.c_str()) == DRIVER_OP_SUCCESS;
}

bool setDriveSpeed(DriveLetter drive, int speed)
{
    const std::string path = devicePath(drive);
    if (path.empty() || speed < 0)
        return false;
    CdIo_t* cdio = cdio_open(path.c_str(), DRIVER_DEVICE);
    if (!cdio)
        return false;
    // The drive keeps the speed for whoever reads next, this process's other readers included.
    const bool ok = cdio_set_speed(cdio, speed) == DRIVER_OP_SUCCESS;
    cdio_destroy(cdio);
    return ok;
}

bool discGone(DriveLetter drive)
{
    const std::string path = devicePath(drive);
    if (path.empty())
        return false;
    CdIo_t* cdio = cdio_open(path.c_str(), DRIVER_DEVICE);
    // A real drive that cannot be opened counts as having lost its disc.
    if (!cdio)
        return true;
    // TEST UNIT READY fails when no medium is loaded or the tray is open.
    const bool ready = mmc_test_unit_ready(cdio, 0) == DRIVER_OP_SUCCESS;
    cdio_destroy(cdio);
    return !ready;
}

TrayLock::TrayLock(DriveLetter drive)
{
    const std::string path = devicePath(drive);
    if (path.empty())
        return;
    CdIo_t* cdio = cdio_open(path.c_str(), DRIVER_DEVICE);
    if (!cdio)
        return;
    // The handle is kept only when PREVENT succeeds. Otherwise it is closed at once, and locked()
    // stays false.
    if (mmc_prevent_allow_medium_removal(cdio, false, true, 0) != DRIVER_OP_SUCCESS) {
        cdio_destroy(cdio);
        return;
    }
    cdio_ = cdio;
}

TrayLock::~TrayLock()
{
    if (!cdio_)
        return;
    auto* cdio = static_cast<CdIo_t*>(cdio_);
    // Removal is allowed again before the handle is closed.
    mmc_prevent_allow_medium_removal(cdio, false, false, 0);
    cdio_destroy(cdio);
}

} // namespace vlr

/*
 * Asks the device behind a real drive letter for its INQUIRY identity through libcdio, strips the
 * blank padding from each field and joins the fields for display. Disc images, devices that cannot
 * be opened or give no hardware info, and drives whose three fields are all blank yield nothing.
 */
#include "disc/drive_identity.h"

#include "tavik.h"

#include <cdio/cdio.h>
#include <cdio/device.h>

namespace vlr {

namespace {

std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    // For " ABC  ", first is 1 and the last non-blank is 3, so substr(1, 3) gives "ABC". An
    // all-blank string returns early.
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string DriveIdentity::text() const
{
    std::string out;
    // Empty fields are skipped, so no leading or doubled space appears.
    for (const std::string* part : { &vendor, &model, &revision })
        if (!part->empty())
            out += (out.empty() ? "" : " ") + *part;
    return out;
}

std::optional<DriveIdentity> identifyDrive(DriveLetter drive)
{
    char path[4096];
    uint32_t flags = 0;
    if (!TVK_DescribeDrive(drive, path, sizeof path, &flags) || (flags & TVK_DRIVE_IMAGE))
        return std::nullopt;
    CdIo_t* cdio = cdio_open(path, DRIVER_DEVICE);
    if (!cdio)
        return std::nullopt;
    cdio_hwinfo_t hw {};
    const bool known = cdio_get_hwinfo(cdio, &hw);
    cdio_destroy(cdio);
    if (!known)
        return std::nullopt;
    DriveIdentity identity { trimmed(hw.psz_vendor), trimmed(hw.psz_model), trimmed(hw.psz_revision) };
    if (identity.text().empty())
        return std::nullopt;
    return identity;
}

} // namespace vlr

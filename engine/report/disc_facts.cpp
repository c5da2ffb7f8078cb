#include "report/disc_facts.h"

#include "tavik.h"

#include <cdio/cdio.h>
#include <cdio/track.h>

#include <cctype>
#include <memory>

namespace vlr::report {

namespace {

struct CdioCloser {
    void operator()(CdIo_t* p) const { cdio_destroy(p); }
};

// Only printable ASCII letters and digits, as the codes are defined; anything else is dropped.
std::string code(char* text, size_t length)
{
    std::string out;
    if (text) {
        for (const char* p = text; *p && out.size() < length; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                out += *p;
        cdio_free(text);
    }
    return out.size() == length ? out : std::string();
}

} // namespace

DiscFacts readDiscFacts(DriveLetter drive)
{
    DiscFacts facts;
    char path[4096];
    uint32_t flags = 0;
    if (!TVK_DescribeDrive(drive, path, sizeof path, &flags))
        return facts;
    std::unique_ptr<CdIo_t, CdioCloser> cdio(
        cdio_open(path, (flags & TVK_DRIVE_IMAGE) ? DRIVER_UNKNOWN : DRIVER_DEVICE));
    if (!cdio)
        return facts;
    facts.catalog = code(cdio_get_mcn(cdio.get()), 13);
    const track_t first = cdio_get_first_track_num(cdio.get());
    const track_t count = cdio_get_num_tracks(cdio.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
        return facts;
    for (track_t t = first; t < first + count; ++t) {
        TrackFacts track;
        track.isrc = code(cdio_get_track_isrc(cdio.get(), t), 12);
        track.preEmphasis = cdio_get_track_preemphasis(cdio.get(), t) == CDIO_TRACK_FLAG_TRUE;
        track.copyPermitted = cdio_get_track_copy_permit(cdio.get(), t) == CDIO_TRACK_FLAG_TRUE;
        track.fourChannel = cdio_get_track_channels(cdio.get(), t) == 4;
        const lsn_t start = cdio_get_track_lsn(cdio.get(), t);
        const lsn_t pregap = cdio_get_track_pregap_lsn(cdio.get(), t);
        if (pregap != CDIO_INVALID_LSN && start != CDIO_INVALID_LSN && pregap >= 0 && pregap < start)
            track.pregapStart = static_cast<uint32_t>(pregap);
        facts.tracks[t] = track;
    }
    return facts;
}

} // namespace vlr::report

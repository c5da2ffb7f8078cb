#include "report/disc_facts.h"

#include "tavik.h"
#include "tavik_text.h"

#include <cdio/cdio.h>
#include <cdio/track.h>

#include <cctype>
#include <memory>

namespace vlr::report {

namespace {

struct CdioCloser {
    void operator()(CdIo_t* p) const { cdio_destroy(p); }
};

struct TextFree {
    void operator()(TVK_DISCTEXT* t) const { TVK_FreeDiscText(t); }
};

// Only printable ASCII letters and digits, as the codes are defined; anything else is dropped.
std::string code(const char* text, size_t length)
{
    std::string out;
    for (const char* p = text; p && *p && out.size() < length; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            out += *p;
    return out.size() == length ? out : std::string();
}

std::string cdioCode(char* text, size_t length)
{
    std::string out = code(text, length);
    if (text)
        cdio_free(text);
    return out;
}

// The drive layer's own reading: of an image, everything its sheet says (libcdio cannot open cue
// sheets over WAVE or FLAC audio, nor .toc files with CD_TEXT or cooked data tracks); of a drive, the
// flags of its table of contents and the pregaps it found in the Q sub-channel. Codes fill gaps.
void addDiscText(DriveLetter drive, DiscFacts& facts)
{
    const std::unique_ptr<TVK_DISCTEXT, TextFree> text(TVK_ReadDiscTextAndPregaps(drive));
    if (!text)
        return;
    if (facts.catalog.empty())
        facts.catalog = code(TVK_GetDiscText(text.get(), 0, TVK_TEXT_CATALOG), 13);
    for (uint32_t t = 1; t <= 99; ++t) {
        const auto number = static_cast<int32_t>(t);
        const std::string isrc = code(TVK_GetDiscText(text.get(), number, TVK_TEXT_ISRC), 12);
        uint32_t index0 = 0, flags = 0;
        const bool pregap = TVK_GetTrackPregap(text.get(), number, &index0) != 0;
        const bool flagsKnown = TVK_GetTrackFlags(text.get(), number, &flags) != 0;
        if (isrc.empty() && !pregap && !flagsKnown)
            continue;
        TrackFacts& track = facts.tracks[t];
        if (track.isrc.empty())
            track.isrc = isrc;
        if (pregap)
            track.pregapStart = index0;
        if (flagsKnown) {
            track.preEmphasis = (flags & TVK_FLAG_PRE_EMPHASIS) != 0;
            track.copyPermitted = (flags & TVK_FLAG_COPY_PERMITTED) != 0;
            track.fourChannel = (flags & TVK_FLAG_FOUR_CHANNEL) != 0;
        }
    }
}

} // namespace

static void readCdioFacts(DriveLetter drive, DiscFacts& facts)
{
    char path[4096];
    uint32_t flags = 0;
    if (!TVK_DescribeDrive(drive, path, sizeof path, &flags))
        return;
    std::unique_ptr<CdIo_t, CdioCloser> cdio(
        cdio_open(path, (flags & TVK_DRIVE_IMAGE) ? DRIVER_UNKNOWN : DRIVER_DEVICE));
    if (!cdio)
        return;
    facts.catalog = cdioCode(cdio_get_mcn(cdio.get()), 13);
    const track_t first = cdio_get_first_track_num(cdio.get());
    const track_t count = cdio_get_num_tracks(cdio.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
        return;
    // The flags and pregaps come from the drive layer (addDiscText), as an image's do.
    for (track_t t = first; t < first + count; ++t)
        facts.tracks[t].isrc = cdioCode(cdio_get_track_isrc(cdio.get(), t), 12);
}

DiscFacts readDiscFacts(DriveLetter drive)
{
    DiscFacts facts;
    char path[4096];
    uint32_t flags = 0;
    // An image's sheet is read by the drive layer alone: libcdio's reading of the same sheet differs
    // (PREGAP, enhanced CDs) or fails.
    if (!TVK_DescribeDrive(drive, path, sizeof path, &flags) || !(flags & TVK_DRIVE_IMAGE))
        readCdioFacts(drive, facts);
    addDiscText(drive, facts);
    return facts;
}

} // namespace vlr::report

// Real drives through libcdio.
#include "cdtext_packs.h"
#include "disc_source.h"
#include "gap_search.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/track.h>

#include <algorithm>
#include <cstring>

namespace tavik {

namespace {

// The most libcdio's read of the answer holds (its 9216 bytes of packs and the header).
constexpr size_t kCdTextMax = 4 + 9216;

// Owns the libcdio handle and destroys it once. load() must succeed before the layout or reads are
// used, because it fills layout_.
class CdioSource final : public DiscSource {
public:
    explicit CdioSource(CdIo_t* cdio)
        : cdio_(cdio)
    { }
    ~CdioSource() override { cdio_destroy(cdio_); }

    bool load(OpenError& error)
    {
        // libcdio may number the first track above 1, so tracks run from first to first + count -
        // 1.
        const track_t first = cdio_get_first_track_num(cdio_);
        const track_t count = cdio_get_num_tracks(cdio_);
        // An empty tray can still answer the table-of-contents request, so its answer is checked.
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
            error = { OpenFault::NoDisc, "no disc" };
            return false;
        }
        for (track_t t = first; t < first + count; ++t) {
            TocTrack track;
            track.number = t;
            // Any format other than audio counts as data.
            track.data = cdio_get_track_format(cdio_, t) != TRACK_FORMAT_AUDIO;
            const lsn_t lsn = cdio_get_track_lsn(cdio_, t);
            if (lsn == CDIO_INVALID_LSN) {
                error = { OpenFault::Fault, "unreadable table of contents" };
                return false;
            }
            track.lba = static_cast<uint32_t>(lsn);
            // The table of contents' control nibble, as libcdio's driver kept it.
            track.control = static_cast<uint8_t>(
                (cdio_get_track_preemphasis(cdio_, t) == CDIO_TRACK_FLAG_TRUE ? kControlPreEmphasis : 0)
                | (cdio_get_track_copy_permit(cdio_, t) == CDIO_TRACK_FLAG_TRUE ? kControlCopyPermitted : 0)
                | (cdio_get_track_channels(cdio_, t) == 4 ? kControlFourChannel : 0));
            layout_.tracks.push_back(track);
        }
        // Reads with lba at or past the lead-out are refused in readSectors.
        const lsn_t leadout = cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
        if (leadout == CDIO_INVALID_LSN) {
            error = { OpenFault::Fault, "unreadable lead-out" };
            return false;
        }
        layout_.leadout = static_cast<uint32_t>(leadout);
        return true;
    }

    const DiscLayout& layout() const override { return layout_; }
    // Fills in the pregaps of layout_.tracks in place.
    void searchPregaps() override { findPregaps(cdio_, layout_.tracks); }

    // CD-Text from the lead-in (libcdio gives it as UTF-8), the catalogue number and ISRCs from the
    // subchannel.
    DiscText text() const override
    {
        DiscText text;
        // Copies a string that libcdio allocated and frees it; null gives "".
        auto own = [](char* value) {
            std::string out = value ? value : "";
            cdio_free(value);
            return out;
        };
        text.catalog = own(cdio_get_mcn(cdio_));
        // The raw packs are preferred. libcdio's parsed CD-Text is used only when no raw answer
        // comes.
        if (uint8_t* raw = cdio_get_cdtext_raw(cdio_)) {
            // The answer's first two bytes count the bytes after them; packs follow a 4-byte header.
            const size_t length = static_cast<size_t>(raw[0] << 8 | raw[1]) + 2;
            if (length > 4)
                parseCdTextPacks(raw + 4, std::min<size_t>(length, kCdTextMax) - 4, text);
            cdio_free(raw);
        } else if (cdtext_t* cdtext = cdio_get_cdtext(cdio_)) {
            auto field = [&](cdtext_field_t f, track_t t) {
                const char* value = cdtext_get_const(cdtext, f, t);
                return std::string(value ? value : "");
            };
            // The disc's entry holds no ISRC.
            text.disc = { field(CDTEXT_FIELD_TITLE, 0), field(CDTEXT_FIELD_PERFORMER, 0),
                field(CDTEXT_FIELD_SONGWRITER, 0), "" };
            text.genre = field(CDTEXT_FIELD_GENRE, 0);
            for (const TocTrack& t : layout_.tracks)
                text.tracks[t.number]
                    = { field(CDTEXT_FIELD_TITLE, t.number), field(CDTEXT_FIELD_PERFORMER, t.number),
                          field(CDTEXT_FIELD_SONGWRITER, t.number), field(CDTEXT_FIELD_ISRC, t.number) };
        }
        // Audio tracks that CD-Text gave no ISRC get one from the sub-channel.
        for (const TocTrack& t : layout_.tracks)
            if (!t.data && text.tracks[t.number].isrc.empty())
                text.tracks[t.number].isrc = own(cdio_get_track_isrc(cdio_, t.number));
        return text;
    }

    bool readSectors(uint32_t lba, uint32_t count, uint8_t* out) override
    {
        // The buffer is zeroed first, so every refusal below returns zeros, as the interface
        // promises.
        std::memset(out, 0, static_cast<size_t>(count) * CDIO_CD_FRAMESIZE_RAW);
        // libcdio reads past the lead-out and data tracks without complaint: clamp here.
        if (lba >= layout_.leadout || count > layout_.leadout - lba)
            return false;
        if (cdio_read_audio_sectors(cdio_, out, static_cast<lsn_t>(lba), count) != DRIVER_OP_SUCCESS) {
            // The buffer is zeroed again because a failed read may have written part of it.
            std::memset(out, 0, static_cast<size_t>(count) * CDIO_CD_FRAMESIZE_RAW);
            return false;
        }
        return true;
    }

private:
    CdIo_t* cdio_;
    DiscLayout layout_;
};

} // namespace

std::unique_ptr<DiscSource> openDevice(const std::string& device, OpenError& error)
{
    // The error is reset, so a success leaves it empty.
    error = {};
    CdIo_t* cdio = cdio_open(device.c_str(), DRIVER_DEVICE);
    if (!cdio) {
        error = { OpenFault::Fault, "cannot open drive " + device };
        return nullptr;
    }
    auto source = std::make_unique<CdioSource>(cdio);
    // On failure, the source's destructor destroys the handle.
    if (!source->load(error))
        return nullptr;
    return source;
}

} // namespace tavik

// libcdio-paranoia behind SectorReader: full paranoia (verification, overlap and scratch repair) with
// a bounded number of retries per sector; a sector it had to skip or could not read is reported.
#include "verify/sector_reader.h"

#include "verify/disc_ids.h"

#include <cdio/cdio.h>
#include <cdio/mmc_ll_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace vlr::verify {

namespace {

constexpr int kMaxRetries = 20;
// Reads of a sector alone that must fail before it is given up as unreadable.
constexpr int kFailsAlone = 4;

// The library's callback carries no context; the reading thread's own flag takes the news.
thread_local bool t_sectorTrouble = false;

void onEvent(long, paranoia_cb_mode_t mode)
{
    if (mode == PARANOIA_CB_SKIP || mode == PARANOIA_CB_READERR)
        t_sectorTrouble = true;
}

// The drive's buffer in sectors, from its capabilities page (MODE SENSE page 2A); a guess of 5.5 MB
// when it does not say, at most 8 MB.
uint32_t driveCacheSectors(CdIo_t* cdio)
{
    uint8_t buffer[64] = {};
    uint32_t kib = 0;
    if (mmc_mode_sense_10(cdio, buffer, sizeof buffer, 0x2A) == DRIVER_OP_SUCCESS) {
        const size_t page = 8 + (static_cast<size_t>(buffer[6]) << 8 | buffer[7]);
        if (page + 14 <= sizeof buffer && (buffer[page] & 0x3F) == 0x2A)
            kib = static_cast<uint32_t>(buffer[page + 12]) << 8 | buffer[page + 13];
    }
    if (kib == 0)
        kib = 5632;
    return std::min<uint32_t>(kib, 8192) * 1024 / VLR_SECTOR_SIZE + 1;
}

// Stands between paranoia and the drive. The library's own read loop hands a sector whose read fails
// alone back as read (its buffer as it was), so paranoia never sees two reads agree there and retries
// it for ever. Here a failed command is read again sector by sector; a sector that fails alone
// kFailsAlone times is dead: from then on it reads as zeros without asking the drive, paranoia settles
// on those, and the reader reports the sector unreadable.
class DriveGuard {
public:
    explicit DriveGuard(CdIo_t* cdio)
        : cdio_(cdio)
    { }

    long read(uint8_t* out, lsn_t begin, long count)
    {
        std::vector<uint8_t> scratch;
        if (!out) { // paranoia's cache flush reads into nothing
            scratch.resize(static_cast<size_t>(count) * VLR_SECTOR_SIZE);
            out = scratch.data();
        }
        // Runs of sectors not known dead, each one command; a dead sector is zeros.
        for (long i = 0; i < count;) {
            const auto lba = static_cast<uint32_t>(begin + i);
            if (dead(lba)) {
                std::memset(out + i * VLR_SECTOR_SIZE, 0, VLR_SECTOR_SIZE);
                ++i;
                continue;
            }
            long run = 1;
            while (i + run < count && !dead(lba + static_cast<uint32_t>(run)))
                ++run;
            if (!readRun(out + i * VLR_SECTOR_SIZE, lba, run))
                return i > 0 ? i : -1;
            i += run;
        }
        return count;
    }

    bool dead(uint32_t lba) const { return dead_.count(lba) != 0; }

private:
    bool readRun(uint8_t* out, uint32_t lba, long count)
    {
        if (cdio_read_audio_sectors(cdio_, out, static_cast<lsn_t>(lba), static_cast<uint32_t>(count))
            == DRIVER_OP_SUCCESS)
            return true;
        // The drive fails the whole command for one bad sector: learn which, one at a time.
        for (long i = 0; i < count; ++i) {
            const uint32_t at = lba + static_cast<uint32_t>(i);
            uint8_t* dest = out + i * VLR_SECTOR_SIZE;
            bool read = false;
            for (int tries = 0; tries < kFailsAlone && !read; ++tries)
                read = cdio_read_audio_sectors(cdio_, dest, static_cast<lsn_t>(at), 1) == DRIVER_OP_SUCCESS;
            if (!read) {
                dead_.insert(at);
                std::memset(dest, 0, VLR_SECTOR_SIZE);
            }
        }
        return true;
    }

    CdIo_t* cdio_;
    std::set<uint32_t> dead_;
};

// The drive object's read function carries no context either: the reading thread names its guard.
thread_local DriveGuard* t_guard = nullptr;

long guardedRead(cdrom_drive_t* d, void* p, lsn_t begin, long sectors)
{
    DriveGuard unnamed(d->p_cdio);
    return (t_guard ? *t_guard : unnamed).read(static_cast<uint8_t*>(p), begin, sectors);
}

// Names the guard for the reads of one call.
class GuardScope {
public:
    explicit GuardScope(DriveGuard& guard)
        : previous_(t_guard)
    {
        t_guard = &guard;
    }
    ~GuardScope() { t_guard = previous_; }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

private:
    DriveGuard* previous_;
};

class ParanoiaReader final : public SectorReader {
public:
    ParanoiaReader(cdrom_drive_t* drive, cdrom_paranoia_t* paranoia, std::string what, uint32_t cacheSectors)
        : drive_(drive)
        , paranoia_(paranoia)
        , what_(std::move(what))
        , cacheSectors_(cacheSectors)
        , guard_(drive->p_cdio)
    { }
    ~ParanoiaReader() override
    {
        cdio_paranoia_free(paranoia_);
        cdio_cddap_close(drive_); // closes the CdIo too
    }
    ParanoiaReader(const ParanoiaReader&) = delete;
    ParanoiaReader& operator=(const ParanoiaReader&) = delete;

    void read(uint32_t lba, size_t count, uint8_t* out, bool* ok) override
    {
        const GuardScope scope(guard_);
        if (lba != next_)
            cdio_paranoia_seek(paranoia_, static_cast<int32_t>(lba), SEEK_SET);
        for (size_t i = 0; i < count; ++i) {
            t_sectorTrouble = false;
            const int16_t* data = cdio_paranoia_read_limited(paranoia_, onEvent, kMaxRetries);
            uint8_t* dest = out + i * VLR_SECTOR_SIZE;
            if (data) {
                std::memcpy(dest, data, VLR_SECTOR_SIZE); // host order: little-endian here
                const auto at = lba + static_cast<uint32_t>(i);
                ok[i] = !guard_.dead(at) && (!t_sectorTrouble || confirmed(at, dest));
            } else {
                std::memset(dest, 0, VLR_SECTOR_SIZE);
                ok[i] = false;
            }
        }
        next_ = lba + static_cast<uint32_t>(count);
    }
    std::string describe() const override { return what_; }

    void defeatCache(uint32_t lba) override
    {
        // Read as much as the cache holds from a place well away, so nothing near lba is left in it.
        const auto last = static_cast<uint32_t>(std::max<lsn_t>(cdio_cddap_disc_lastsector(drive_), 0));
        if (cacheSectors_ == 0 || last < 2 * cacheSectors_)
            return;
        const uint32_t from = lba >= 2 * cacheSectors_    ? lba - 2 * cacheSectors_
            : lba + cacheSectors_ + cacheSectors_ <= last ? lba + cacheSectors_
                                                          : 0;
        std::vector<uint8_t> buffer(kFlushBatch * VLR_SECTOR_SIZE);
        for (uint32_t done = 0; done < cacheSectors_; done += kFlushBatch)
            cdio_read_audio_sectors(drive_->p_cdio, buffer.data(), static_cast<lsn_t>(from + done),
                std::min(kFlushBatch, cacheSectors_ - done));
        next_ = ~0u; // paranoia must seek again
    }

private:
    static constexpr uint32_t kFlushBatch = 25;

    // Paranoia reports trouble for every sector of a read command that failed, and a drive fails the
    // whole command for one bad sector: a sector the drive now reads alone, as paranoia delivered it,
    // is fine.
    bool confirmed(uint32_t lba, const uint8_t* delivered)
    {
        uint8_t alone[VLR_SECTOR_SIZE];
        const bool same = cdio_cddap_read(drive_, alone, static_cast<lsn_t>(lba), 1) == 1
            && std::memcmp(alone, delivered, VLR_SECTOR_SIZE) == 0;
        cdio_paranoia_seek(paranoia_, static_cast<int32_t>(lba + 1), SEEK_SET);
        return same;
    }

    cdrom_drive_t* drive_;
    cdrom_paranoia_t* paranoia_;
    std::string what_;
    uint32_t cacheSectors_;
    DriveGuard guard_;
    uint32_t next_ = 0;
};

// libcdio reads some sheets otherwise than the drive layer does (a PREGAP the bin does not hold moves
// every later track for us, not for libcdio). Paranoia would then be asked for sectors past what it
// takes for the disc's end, and retries them for ever: every audio track must start where ours does
// and end inside libcdio's disc.
bool sameAudioLayout(DriveLetter drive, CdIo_t* cdio)
{
    const TocHandle toc = readToc(drive);
    const std::optional<DiscLayout> layout = toc ? layoutOf(*toc) : std::nullopt;
    if (!layout)
        return false;
    const lsn_t leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    for (size_t i = 0; i < layout->tracks.size(); ++i) {
        const auto& t = layout->tracks[i];
        if (!t.audio)
            continue;
        const uint32_t end = i + 1 < layout->tracks.size() ? layout->tracks[i + 1].start : layout->leadout;
        const lsn_t start = cdio_get_track_lsn(cdio, static_cast<track_t>(t.number));
        if (start == CDIO_INVALID_LSN || static_cast<uint32_t>(start) != t.start
            || leadout == CDIO_INVALID_LSN || static_cast<uint32_t>(leadout) < end)
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<SectorReader> openParanoiaReader(DriveLetter drive, std::string& why)
{
    char path[4096];
    uint32_t flags = 0;
    if (!TVK_DescribeDrive(drive, path, sizeof path, &flags)) {
        why = "no such drive";
        return nullptr;
    }
    if (flags & TVK_DRIVE_SEAMS) {
        why = "the image has injected faults";
        return nullptr;
    }
    if (flags & TVK_DRIVE_DECODED) {
        why = "libcdio does not decode the image's audio files";
        return nullptr;
    }
    CdIo_t* cdio = cdio_open(path, (flags & TVK_DRIVE_IMAGE) ? DRIVER_UNKNOWN : DRIVER_DEVICE);
    if (!cdio) {
        why = "libcdio cannot open " + std::string(path);
        return nullptr;
    }
    if ((flags & TVK_DRIVE_IMAGE) && !sameAudioLayout(drive, cdio)) {
        cdio_destroy(cdio);
        why = "libcdio lays the image's tracks out otherwise";
        return nullptr;
    }
    cdrom_drive_t* d = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!d) {
        cdio_destroy(cdio);
        why = "libcdio-paranoia does not take " + std::string(path);
        return nullptr;
    }
    // MMC drives deliver CD-DA little-endian as the standard has it. Left to guess, paranoia reads from
    // the start of every audio track until it finds sound: on a silent track that is the whole track
    // (5 sectors a command) before the first read, and noise-like audio can be guessed the wrong way.
    if (!(flags & TVK_DRIVE_IMAGE))
        d->bigendianp = 0;
    if (cdio_cddap_open(d) != 0) {
        cdio_cddap_close(d);
        why = "libcdio-paranoia cannot open " + std::string(path);
        return nullptr;
    }
    const bool image = flags & TVK_DRIVE_IMAGE;
    cdrom_paranoia_t* p = cdio_paranoia_init(d);
    if (!p) {
        cdio_cddap_close(d);
        why = "libcdio-paranoia cannot start";
        return nullptr;
    }
    cdio_paranoia_modeset(p, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    d->read_audio = guardedRead;
    return std::make_unique<ParanoiaReader>(d, p,
        "libcdio-paranoia (full, " + std::to_string(kMaxRetries) + " retries)",
        image ? 0 : driveCacheSectors(cdio));
}

} // namespace vlr::verify

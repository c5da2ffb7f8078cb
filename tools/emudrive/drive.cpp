// The drive's state and the kernel's CD-ROM ioctls (what the sr driver answers from its own state or
// turns into MMC commands).
#include "drive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/cdrom.h>
#include <new>
#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace emudrive {

namespace {

// Returns the file's bytes, or an empty string when the file cannot be opened.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Identifies one version of a file by inode, size and modification time to the nanosecond, so a
// rewrite in place or a rename over it changes the stamp. The stamp is empty when stat fails.
std::string stampOf(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return "";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":"
        + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// Sets errno and returns -1, the way a failing ioctl reports.
int fail(int error)
{
    errno = error;
    return -1;
}

} // namespace

// Returns the single process-wide Drive for the description that VELLORA_EMUDRIVE names, with lock
// holding its mutex for the caller. Returns null, leaving lock untouched, when the variable is
// unset or empty. A changed path rebuilds the drive in place, and a changed stamp re-reads the
// description, so edits take effect at the next call.
Drive* Drive::current(std::unique_lock<std::mutex>& lock)
{
    static std::mutex mutex;
    static Drive* drive = new Drive; // never destroyed: programs may still call in while exiting
    const char* path = std::getenv("VELLORA_EMUDRIVE");
    if (!path || !*path)
        return nullptr;
    lock = std::unique_lock(mutex);
    if (drive->path_ != path) {
        // Another description is another drive: nothing of the last one's state is kept.
        drive->~Drive();
        new (drive) Drive;
    }
    // After a rebuild path_ is empty, so a new path always reloads.
    if (drive->path_ != path || drive->fileStamp_ != stampOf(path))
        drive->reload(path);
    return drive;
}

void Drive::reload(const std::string& path)
{
    // The stamp is taken before reading, so a rewrite during the read shows up as a changed stamp
    // on the next call.
    path_ = path;
    fileStamp_ = stampOf(path);
    Description desc;
    std::string error;
    // A missing or unparsable description reads as no medium, with the reason written to stderr.
    if (fileStamp_.empty() || !parseDescription(readWhole(path), desc, error)) {
        std::fprintf(
            stderr, "emudrive: %s: %s\n", path.c_str(), fileStamp_.empty() ? "cannot read" : error.c_str());
        desc.mediaPresent = false;
    }
    // A different cue, or a medium coming back, counts as a fresh disc: read counts and the cache
    // start over.
    const bool newDisc = desc.cue != loadedCue_ || (desc.mediaPresent && !desc_.mediaPresent);
    desc_ = desc;
    // Also retries the load when there is a cue but no disc, for instance after an earlier load
    // failed and the file has since changed.
    if (newDisc || (!disc_ && !desc_.cue.empty())) {
        disc_.reset();
        loadedCue_ = desc_.cue;
        physicalReads_.clear();
        cache_.clear();
        if (!desc_.cue.empty()) {
            auto disc = std::make_unique<Disc>();
            if (disc->load(desc_.cue, error))
                disc_ = std::move(disc);
            else
                std::fprintf(stderr, "emudrive: %s\n", error.c_str());
        }
    }
    // When ready() changes across a reload, the change flag is latched for CDROM_MEDIA_CHANGED, an
    // event code is kept and the cache is dropped.
    if (ready() != wasReady_) {
        mediaChanged_ = true;
        mediaEvent_ = ready() ? 2 : 3;
        wasReady_ = ready();
        cache_.clear();
        log(ready() ? "MEDIA arrived" : "MEDIA gone");
    }
}

// Rewrites the description with one setting changed, writing a temporary file and renaming it over
// the original, so a reader sees either the old text or the new one whole.
void Drive::setState(const std::string& key, const std::string& value)
{
    const std::string text = withSetting(readWhole(path_), key, value);
    const std::string temp = path_ + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::rename(temp.c_str(), path_.c_str());
    // Only the tray setting is applied at once. Taking the new stamp means the next current() does
    // not re-read what this call wrote.
    if (key == "tray")
        desc_.trayOpen = value == "open";
    fileStamp_ = stampOf(path_);
    // The same media bookkeeping as reload(), but without a log line.
    if (ready() != wasReady_) {
        mediaChanged_ = true;
        mediaEvent_ = ready() ? 2 : 3;
        wasReady_ = ready();
        cache_.clear();
    }
}

void Drive::log(const std::string& line) const
{
    if (desc_.log.empty())
        return;
    // The log is opened in append mode for each line and closed again; open and write failures are
    // ignored.
    const int fd = ::open(desc_.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

int Drive::ioctl(unsigned long request, void* arg)
{
    switch (request) {
    case CDROM_GET_CAPABILITY:
        return CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED | CDC_MULTI_SESSION | CDC_MCN
            | CDC_MEDIA_CHANGED | CDC_PLAY_AUDIO | CDC_RESET | CDC_DRIVE_STATUS | CDC_GENERIC_PACKET;
    case CDROM_DRIVE_STATUS:
        // An open tray is reported before any media state.
        if (desc_.trayOpen)
            return CDS_TRAY_OPEN;
        return ready() ? CDS_DISC_OK : CDS_NO_DISC;
    case CDROM_DISC_STATUS:
        if (!ready())
            return desc_.trayOpen ? CDS_TRAY_OPEN : CDS_NO_DISC;
        if (disc_->hasAudio() && disc_->hasData())
            return CDS_MIXED;
        return disc_->hasAudio() ? CDS_AUDIO : CDS_DATA_1;
    case CDROM_MEDIA_CHANGED: {
        // Read and cleared, so each change is reported once.
        const bool changed = mediaChanged_;
        mediaChanged_ = false;
        return changed ? 1 : 0;
    }
    case CDROMREADTOCHDR: {
        if (!ready())
            return fail(ENOMEDIUM);
        auto* hdr = static_cast<cdrom_tochdr*>(arg);
        hdr->cdth_trk0 = static_cast<uint8_t>(disc_->tracks().front().number);
        hdr->cdth_trk1 = static_cast<uint8_t>(disc_->tracks().back().number);
        return 0;
    }
    case CDROMREADTOCENTRY: {
        if (!ready())
            return fail(ENOMEDIUM);
        auto* entry = static_cast<cdrom_tocentry*>(arg);
        uint32_t lba = 0;
        uint8_t control = 0;
        // CDROM_LEADOUT gives the lead-out start with the last track's control; an unknown track
        // number fails with EINVAL.
        if (entry->cdte_track == CDROM_LEADOUT) {
            lba = disc_->leadout();
            control = disc_->tracks().back().control;
        } else if (const DiscTrack* t = disc_->track(entry->cdte_track)) {
            lba = t->start;
            control = t->control;
        } else {
            return fail(EINVAL);
        }
        entry->cdte_adr = 1;
        entry->cdte_ctrl = control;
        entry->cdte_datamode = 0;
        if (entry->cdte_format == CDROM_MSF) {
            // MSF addresses add the 150-sector offset: LBA 0 is 00:02:00, and LBA 4650 gives 4800,
            // which is 01:04:00.
            const uint32_t a = lba + 150;
            entry->cdte_addr.msf.minute = static_cast<uint8_t>(a / 4500);
            entry->cdte_addr.msf.second = static_cast<uint8_t>(a / 75 % 60);
            entry->cdte_addr.msf.frame = static_cast<uint8_t>(a % 75);
        } else if (entry->cdte_format == CDROM_LBA) {
            entry->cdte_addr.lba = static_cast<int>(lba);
        } else {
            return fail(EINVAL);
        }
        return 0;
    }
    case CDROMMULTISESSION: {
        if (!ready())
            return fail(ENOMEDIUM);
        auto* ms = static_cast<cdrom_multisession*>(arg);
        // As the sr driver reports it: the last session's first track, or 0 when that is track 1.
        const DiscTrack* first = nullptr;
        // Walks back from the last track while the tracks stay in the last session, leaving first
        // at that session's first track.
        for (auto t = disc_->tracks().rbegin();
             t != disc_->tracks().rend() && t->session == disc_->sessions(); ++t)
            first = &*t;
        const uint32_t lba = first && first->number > 1 ? first->start : 0;
        ms->xa_flag = disc_->sessions() > 1 ? 1 : 0;
        if (ms->addr_format == CDROM_MSF) {
            const uint32_t a = lba + 150;
            ms->addr.msf = { static_cast<uint8_t>(a / 4500), static_cast<uint8_t>(a / 75 % 60),
                static_cast<uint8_t>(a % 75) };
        } else {
            // Any format other than MSF is answered in LBA, and the format field is rewritten to
            // say so.
            ms->addr_format = CDROM_LBA;
            ms->addr.lba = static_cast<int>(lba);
        }
        return 0;
    }
    case CDROM_GET_MCN: {
        // The sr driver copies the answer of READ SUB-CHANNEL whether or not the drive found a number.
        if (!ready())
            return fail(ENOMEDIUM);
        auto* mcn = static_cast<cdrom_mcn*>(arg);
        std::memset(mcn, 0, sizeof *mcn);
        // Copies at most 13 characters into the zeroed buffer, so an empty catalogue yields all
        // zeros.
        std::memcpy(mcn->medium_catalog_number, disc_->catalog().data(),
            std::min<size_t>(13, disc_->catalog().size()));
        return 0;
    }
    case CDROMSUBCHNL: {
        if (!ready())
            return fail(ENOMEDIUM);
        auto* sc = static_cast<cdrom_subchnl*>(arg);
        // Reports the Q position of head_; the audio status is always "no status".
        const QPosition p = disc_->position(head_);
        const bool msf = sc->cdsc_format == CDROM_MSF;
        sc->cdsc_audiostatus = CDROM_AUDIO_NO_STATUS;
        sc->cdsc_adr = 1;
        sc->cdsc_ctrl = p.control;
        sc->cdsc_trk = static_cast<uint8_t>(p.track);
        sc->cdsc_ind = static_cast<uint8_t>(p.index);
        if (msf) {
            const uint32_t a = head_ + 150;
            sc->cdsc_absaddr.msf = { static_cast<uint8_t>(a / 4500), static_cast<uint8_t>(a / 75 % 60),
                static_cast<uint8_t>(a % 75) };
            sc->cdsc_reladdr.msf = { static_cast<uint8_t>(p.relative / 4500),
                static_cast<uint8_t>(p.relative / 75 % 60), static_cast<uint8_t>(p.relative % 75) };
        } else {
            sc->cdsc_absaddr.lba = static_cast<int>(head_);
            sc->cdsc_reladdr.lba = static_cast<int>(p.relative);
        }
        return 0;
    }
    case CDROM_LOCKDOOR:
        // The argument is a plain integer, not a pointer: nonzero locks.
        locked_ = reinterpret_cast<uintptr_t>(arg) != 0;
        log(std::string("LOCK ") + (locked_ ? "1" : "0"));
        return 0;
    case CDROMEJECT:
        if (locked_)
            return fail(EBUSY);
        log("EJECT");
        // Ejecting writes tray = open into the description file, so every process using that file
        // sees the tray open.
        setState("tray", "open");
        return 0;
    case CDROMCLOSETRAY:
        log("LOAD");
        setState("tray", "closed");
        return 0;
    case CDROM_SELECT_SPEED: {
        const auto x = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
        // The argument is a multiple of single speed, which is 75 sectors a second, so 8 asks for
        // 600; 0 stays 0, as fast as possible.
        requestedSpeed_ = x == 0 ? 0 : x * 75;
        log("SPEED " + std::to_string(requestedSpeed_));
        return 0;
    }
    case CDROMREADAUDIO: {
        if (!ready())
            return fail(ENOMEDIUM);
        auto* ra = static_cast<cdrom_read_audio*>(arg);
        // An MSF start is turned back into an LBA by taking off 150. The result is signed, so a
        // time before 00:02:00 gives a negative LBA.
        int32_t lba = ra->addr_format == CDROM_LBA
            ? ra->addr.lba
            : (ra->addr.msf.minute * 60 + ra->addr.msf.second) * 75 + ra->addr.msf.frame - 150;
        // Builds a 12-byte READ CD block with a big-endian start LBA and a 24-bit frame count, and
        // runs it through command(), so this ioctl gets the same answer a packet command would.
        uint8_t cdb[12] = { 0xBE, 0x04 };
        cdb[2] = static_cast<uint8_t>(lba >> 24);
        cdb[3] = static_cast<uint8_t>(lba >> 16);
        cdb[4] = static_cast<uint8_t>(lba >> 8);
        cdb[5] = static_cast<uint8_t>(lba);
        cdb[6] = static_cast<uint8_t>(ra->nframes >> 16);
        cdb[7] = static_cast<uint8_t>(ra->nframes >> 8);
        cdb[8] = static_cast<uint8_t>(ra->nframes);
        cdb[9] = 0x10;
        const CommandResult r = command(cdb, ra->buf, static_cast<size_t>(ra->nframes) * kSector);
        return r.good ? 0 : fail(EIO);
    }
    case SCSI_IOCTL_GET_IDLUN: {
        auto* idlun = static_cast<int*>(arg);
        idlun[0] = 1 << 24; // host 1, channel 0, target 0, lun 0
        idlun[1] = 1;
        return 0;
    }
    case SCSI_IOCTL_GET_BUS_NUMBER:
        *static_cast<int*>(arg) = 1;
        return 0;
    case DVD_READ_STRUCT:
        return fail(EIO); // a CD answers READ DVD STRUCTURE with "incompatible medium"
    default:
        char text[64];
        std::snprintf(text, sizeof text, "IOCTL 0x%lx unknown", request);
        log(text);
        return fail(ENOTTY);
    }
}

// Serves plain reads of the device as a run of 2048-byte user-data sectors. Byte offset 3000 is
// sector 1 at byte 952, and up to 1096 bytes come from it before the read moves on to sector 2.
long Drive::readUserData(uint64_t offset, uint8_t* out, size_t size)
{
    if (!ready()) {
        errno = ENOMEDIUM;
        return -1;
    }
    size_t done = 0;
    uint8_t raw[kSector];
    while (done < size) {
        const uint64_t at = offset + done;
        const auto lba = static_cast<uint32_t>(at / 2048);
        // Reaching the lead-out ends the read, returning 0 when nothing was read.
        if (lba >= disc_->leadout())
            break;
        const DiscTrack* t = disc_->trackAt(lba);
        if (!t || t->audio || !disc_->sector(lba, raw)) {
            // An audio sector, a sector with no track or an unreadable one cuts the read short
            // once data has been copied; it fails with EIO only when it is the first sector.
            if (done)
                break;
            errno = EIO;
            return -1;
        }
        const size_t skip = at % 2048;
        const size_t n = std::min(size - done, 2048 - skip);
        // User data follows the 16 bytes of sync and header in mode 1, and a further 8 bytes in
        // mode 2.
        std::memcpy(out + done, raw + (t->mode == 2 ? 24 : 16) + skip, n);
        done += n;
    }
    return static_cast<long>(done);
}

} // namespace emudrive

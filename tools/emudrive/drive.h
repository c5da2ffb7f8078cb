// The emulated drive: the state a real one keeps (tray, lock, cache, speed, head position) and its
// answers to the kernel's CD-ROM ioctls and to MMC commands. One per process, behind a lock.
#pragma once

#include "description.h"
#include "disc.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace emudrive {

struct Sense {
    uint8_t key = 0, asc = 0, ascq = 0;
};

// What a command did: good, or CHECK CONDITION with sense data; the bytes it transferred.
struct CommandResult {
    bool good = true;
    Sense sense;
    size_t transferred = 0;
    uint64_t delayUs = 0; // how long the reading takes; spent by the caller without the drive's lock
};

class Drive {
public:
    // The drive the environment describes (VELLORA_EMUDRIVE), its description re-read when the file
    // changed; null when none is described. The returned lock guards every use.
    static Drive* current(std::unique_lock<std::mutex>& lock);

    const std::string& device() const { return desc_.device; }
    bool ready() const { return !desc_.trayOpen && desc_.mediaPresent && disc_; }

    // A kernel CD-ROM ioctl; returns its result, -1 with errno set on failure.
    int ioctl(unsigned long request, void* arg);
    // An MMC command with its data-in buffer (data-out commands get theirs in buffer too).
    CommandResult command(const uint8_t* cdb, uint8_t* buffer, size_t length);
    // The 2048-byte user data of Mode 1 sectors, as read() on the block device delivers them.
    long readUserData(uint64_t offset, uint8_t* out, size_t size);

private:
    void reload(const std::string& path);
    void setState(const std::string& key, const std::string& value); // persists in the description
    void log(const std::string& line) const;

    CommandResult inquiry(const uint8_t* cdb, uint8_t* out, size_t length);
    CommandResult readToc(const uint8_t* cdb, uint8_t* out, size_t length);
    CommandResult readSubchannel(const uint8_t* cdb, uint8_t* out, size_t length);
    CommandResult readCd(const uint8_t* cdb, uint8_t* out, size_t length);
    CommandResult modeSense(const uint8_t* cdb, uint8_t* out, size_t length);
    CommandResult getConfiguration(const uint8_t* cdb, uint8_t* out, size_t length);
    CommandResult eventStatus(const uint8_t* cdb, uint8_t* out, size_t length);
    CommandResult startStop(const uint8_t* cdb);

    // One sector as the drive's read delivers it: offset applied, faults, cache; false when unreadable.
    bool readSector(uint32_t lba, uint8_t data[kSector], uint8_t c2[294]);
    void physicalRead(uint32_t lba, uint8_t data[kSector], uint8_t c2[294], bool& readable);
    uint64_t readTime(uint32_t sectors) const; // microseconds at the current speed

    std::string path_;
    std::string fileStamp_;
    Description desc_;
    std::string loadedCue_;
    std::unique_ptr<Disc> disc_;
    bool locked_ = false;
    bool mediaChanged_ = false; // for CDROM_MEDIA_CHANGED
    int mediaEvent_ = 0; // for GET EVENT STATUS NOTIFICATION: 2 new media, 3 removal
    bool wasReady_ = false;
    uint32_t requestedSpeed_ = 0; // sectors per second from SET CD SPEED (0: maximum)
    uint32_t head_ = 0; // last sector read, for READ SUB-CHANNEL's position
    std::map<uint32_t, uint32_t> physicalReads_; // per sector, for faults that pass after some reads
    struct Cached {
        uint32_t lba;
        std::vector<uint8_t> data, c2;
        bool readable;
    };
    std::deque<Cached> cache_;
    Sense lastSense_;
};

} // namespace emudrive

// What the emulated drive is and how it behaves: a small text file of "key = value" lines, named by the
// environment variable VELLORA_EMUDRIVE. The file is read again whenever it changes, so a test opens the
// tray or takes the disc out while a program runs by rewriting it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emudrive {

// Sectors first..last go wrong on their first `times` physical reads (0: on every read).
struct FaultRange {
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t times = 0;
    bool covers(uint32_t lba) const { return lba >= first && lba <= last; }
};

struct Description {
    std::string device = "/dev/sr0"; // the path that looks like a drive
    std::string cue; // the disc: a cue sheet over BINARY/MOTOROLA files
    std::string vendor = "VELLORA";
    std::string model = "EMULATED DRIVE";
    std::string revision = "1.00";
    int32_t readOffset = 0; // samples the drive delivers early: read sample s is the disc's s - offset
    bool c2 = true; // answers READ CD with C2 error pointers
    uint32_t cacheSectors = 0; // a re-read of one of the last N sectors read returns what was read then
    uint32_t speed = 0; // sectors per second (0: as fast as the machine)
    bool trayOpen = false;
    bool mediaPresent = true;
    std::vector<FaultRange> unreadable; // READ CD fails with a medium error
    std::vector<FaultRange> c2Errors; // wrong bytes, flagged in the C2 pointers
    std::vector<FaultRange> jitter; // samples from a slightly wrong place, no C2 flag
    std::vector<FaultRange> flaky; // wrong bytes, no C2 flag
    std::string log; // when set, one line per command is appended here
};

// Parses the file's text; false with the reason (line number and what) on a line it does not understand.
bool parseDescription(const std::string& text, Description& out, std::string& error);

// The text with "key = value" set (replacing the key's line, or appended).
std::string withSetting(const std::string& text, const std::string& key, const std::string& value);

} // namespace emudrive

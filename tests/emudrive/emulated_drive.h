// Tests under the emulated CD drive: the test program runs itself again with the preload library (see
// emulated_drive.cpp), so libcdio in this process and every program it starts reach the emulated drive.
#pragma once

#include "test_support.h"

#include <string>
#include <vector>

namespace emutest {

// The device path the emulated drive answers for: one libcdio's drive search finds.
inline const char* const kDevice = "/dev/sr0";

// A drive description in a folder of its own; while the object lives, VELLORA_EMUDRIVE names it.
class EmulatedDrive {
public:
    // cue: the disc in the drive; settings: more "key = value" lines.
    explicit EmulatedDrive(const std::string& cue, const std::string& settings = "");
    ~EmulatedDrive();
    EmulatedDrive(const EmulatedDrive&) = delete;
    EmulatedDrive& operator=(const EmulatedDrive&) = delete;

    // Changes one setting at once, as a test does to open the tray or take the disc out.
    void set(const std::string& key, const std::string& value);
    std::string setting(const std::string& key) const; // as the file says now ("" when absent)
    // The commands the drive answered, one a line ("READ CD 1200 26", "INQUIRY 00 00 00 24", ...).
    std::vector<std::string> log() const;
    void clearLog() const;
    const std::string& path() const { return path_; }

private:
    testsupport::ScopedTempDir dir_;
    std::string path_;
    testsupport::ScopedEnv env_;
};

// Lines of the log that start with the text.
size_t countLines(const std::vector<std::string>& log, const std::string& start);

} // namespace emutest

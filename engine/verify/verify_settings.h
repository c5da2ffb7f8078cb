// Settings of accurate ripping: how tracks are read, the drive's read offset, where the AccurateRip
// database is, whether rips take the hidden audio before track 1. Process-wide, set through the engine's
// exports (the GUI's options, the CLI's flags); VELLORA_ACCURATERIP_URL and VELLORA_CTDB_URL override the
// databases' base addresses ("off": no lookups) so tests point them at a loopback server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vlr::verify {

enum class ReadMode {
    Burst, // every sector read once
    Secure, // every track read twice, disagreeing sectors re-read; libcdio-paranoia where it can
    Verify, // a burst, then secure re-reads of the tracks AccurateRip does not confirm
};

const char* modeName(ReadMode mode); // "burst", "secure", "verify"
std::optional<ReadMode> parseMode(std::string_view text);

// Read offsets beyond this many samples cannot be checked against the database.
inline constexpr int32_t kMaxOffset = 5 * 588 - 1;

struct VerifySettings {
    ReadMode mode = ReadMode::Verify;
    int32_t offset = 0; // samples; the drive's read offset
    std::string accurateRipUrl; // base address; empty: no lookups
    bool hiddenTrack = false; // callers add track 0 (the audio before track 1's INDEX 01) to their rips
    std::string ctdbUrl; // the CUETools database's base address; empty: no lookups
};

VerifySettings currentVerifySettings();

// key: "mode" (burst|secure|verify), "offset" (-2939..2939), "accuraterip_url" (http(s)://..., empty
// restores the default, "off" turns lookups off), "hidden_track" (1|0), "ctdb_url" (as accuraterip_url).
// False with the reason when the key is unknown or the value does not fit.
bool changeVerifySetting(std::string_view key, std::string_view value, std::string& error);

} // namespace vlr::verify

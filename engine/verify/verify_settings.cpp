/*
 * Keeps one process-wide settings record behind a mutex. currentVerifySettings copies it under the
 * lock, then lets two environment variables replace either database address in the copy.
 * changeVerifySetting checks one key/value pair and writes it under the same lock. parseMode is
 * built on modeName, so a mode's name and its parsing always agree, and plainUrl is the one check
 * every database address passes through.
 */
#include "verify/verify_settings.h"

#include "build_settings.h"

#include <charconv>
#include <cstdlib>
#include <mutex>

namespace vlr::verify {

namespace {

// Guards every read and write of g_settings; environment overrides change only the returned copy,
// never the stored record.
std::mutex g_lock;
// Fields in VerifySettings order: mode, offset, AccurateRip address, hidden track, CTDB address;
// both addresses start at their build-time defaults.
VerifySettings g_settings { ReadMode::Verify, 0, VELLORA_BUILD_ACCURATERIP_URL, false,
    VELLORA_BUILD_CTDB_URL };

bool plainUrl(std::string_view url)
{
    const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!scheme || url.size() > 512)
        return false;
    for (unsigned char c : url)
        if (c <= ' ' || c >= 0x7F || c == '#' || c == '@' || c == '?')
            return false;
    return url.size() > (url[4] == 's' ? 8u : 7u);
}

} // namespace

const char* modeName(ReadMode mode)
{
    switch (mode) {
    case ReadMode::Burst:
        return "burst";
    case ReadMode::Secure:
        return "secure";
    case ReadMode::Verify:
        break;
    }
    // Verify and any value outside the enum both give "verify".
    return "verify";
}

std::optional<ReadMode> parseMode(std::string_view text)
{
    // Exact, case-sensitive match, so "Burst" or " burst" give nullopt.
    for (ReadMode m : { ReadMode::Burst, ReadMode::Secure, ReadMode::Verify })
        if (text == modeName(m))
            return m;
    return std::nullopt;
}

VerifySettings currentVerifySettings()
{
    VerifySettings copy;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        copy = g_settings;
    }
    // A set variable wins even when invalid: a rejected address becomes empty, which turns lookups
    // off rather than keeping the stored address.
    if (const char* url = std::getenv("VELLORA_ACCURATERIP_URL"))
        copy.accurateRipUrl = plainUrl(url) ? url : "";
    if (const char* url = std::getenv("VELLORA_CTDB_URL"))
        copy.ctdbUrl = plainUrl(url) ? url : "";
    return copy;
}

bool changeVerifySetting(std::string_view key, std::string_view value, std::string& error)
{
    // Held for the whole call, and every failure returns before writing, so a rejected change
    // leaves all fields as they were.
    std::lock_guard<std::mutex> hold(g_lock);
    if (key == "mode") {
        const auto mode = parseMode(value);
        if (!mode) {
            error = "mode must be burst, secure or verify";
            return false;
        }
        g_settings.mode = *mode;
        return true;
    }
    if (key == "offset") {
        int32_t offset = 0;
        // from_chars takes a leading '-' but not '+' or spaces; "12x" parses 12 but end stops at
        // 'x', so it is rejected, and too-large values set ec.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), offset);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || offset < -kMaxOffset
            || offset > kMaxOffset) {
            // kMaxOffset is 5 * 588 - 1 = 2939, the bound named here.
            error = "offset must be a whole number of samples from -2939 to 2939";
            return false;
        }
        g_settings.offset = offset;
        return true;
    }
    if (key == "accuraterip_url") {
        // Empty restores the build-time default, "off" empties the address (no lookups), anything
        // else must pass plainUrl.
        if (value.empty())
            g_settings.accurateRipUrl = VELLORA_BUILD_ACCURATERIP_URL;
        else if (value == "off")
            g_settings.accurateRipUrl.clear();
        else if (plainUrl(value))
            g_settings.accurateRipUrl = value;
        else {
            error = "the database address must be a plain http:// or https:// address";
            return false;
        }
        return true;
    }
    if (key == "ctdb_url") {
        if (value.empty())
            g_settings.ctdbUrl = VELLORA_BUILD_CTDB_URL;
        else if (value == "off")
            g_settings.ctdbUrl.clear();
        else if (plainUrl(value))
            g_settings.ctdbUrl = value;
        else {
            error = "the database address must be a plain http:// or https:// address";
            return false;
        }
        return true;
    }
    if (key == "hidden_track") {
        // Only exactly "0" or "1"; "true" or "01" are refused.
        if (value != "0" && value != "1") {
            error = "hidden_track must be 1 or 0";
            return false;
        }
        g_settings.hiddenTrack = value == "1";
        return true;
    }
    // The key is cut to 40 bytes so a long key cannot make the message unbounded.
    error = "unknown setting \"" + std::string(key.substr(0, 40)) + "\"";
    return false;
}

} // namespace vlr::verify

/*
 * Keeps one process-wide MetaSettings behind a mutex, changed key by key through changeSetting
 * after validation, and hands out copies through currentSettings. Environment overrides are
 * applied to each copy and never stored, so an overriding variable wins over a changed address
 * without replacing it. The CTDB address is always taken from verification's settings.
 */
#include "meta/meta_settings.h"

#include "verify/verify_settings.h"

#include "build_settings.h"

#include <cstdlib>
#include <mutex>

namespace vlr::meta {

namespace {

std::mutex& settingsLock()
{
    static std::mutex lock;
    return lock;
}

MetaSettings& stored()
{
    // Built on first use: the build's addresses, an empty email, covers on, a 15 s timeout.
    static MetaSettings settings { "", VELLORA_BUILD_MUSICBRAINZ_URL, VELLORA_BUILD_COVERART_URL,
        VELLORA_BUILD_CDDB_URL, {}, {}, {}, true, std::chrono::milliseconds(15000), {} };
    return settings;
}

std::string withoutTrailingSlash(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// Someone who points a service at a mirror of their own wants that mirror or nothing: an address that
// does not fit leaves the service without one, and says why.
void overrideFrom(const char* variable, std::string& value, std::string& refused)
{
    const char* env = std::getenv(variable);
    // An unset or empty variable leaves the address as it was.
    if (!env || !*env)
        return;
    if (isServiceUrl(env)) {
        value = env;
        return;
    }
    value.clear();
    refused
        = std::string(variable) + " is not a plain http:// or https:// address (no user, query or fragment)";
}

} // namespace

bool isPlainEmail(const std::string& text)
{
    const size_t at = text.find('@');
    // At most 254 bytes and exactly one '@' with something on both sides: "a@b" passes; "@b", "a@"
    // and "a@b@c" fail.
    if (text.size() > 254 || at == std::string::npos || at == 0 || at + 1 >= text.size()
        || text.find('@', at + 1) != std::string::npos)
        return false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '-' || c == '_' || c == '+' || c == '@';
        if (!fine)
            return false;
    }
    return true;
}

bool isServiceUrl(const std::string& text)
{
    size_t rest;
    if (text.starts_with("http://"))
        rest = 7;
    else if (text.starts_with("https://"))
        rest = 8;
    else
        return false;
    // A scheme with nothing after it, or more than 1000 bytes, is refused.
    if (text.size() <= rest || text.size() > 1000)
        return false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // A space, a control or non-ASCII byte, '#', '?', a quote or a backslash anywhere refuses
        // the whole address.
        if (c <= 0x20 || c >= 0x7F || c == '#' || c == '?' || c == '"' || c == '\\')
            return false;
    }
    const size_t hostEnd = text.find('/', rest);
    const std::string host
        = text.substr(rest, hostEnd == std::string::npos ? std::string::npos : hostEnd - rest);
    return !host.empty() && host.find('@') == std::string::npos;
}

MetaSettings currentSettings()
{
    MetaSettings s;
    {
        std::lock_guard lock(settingsLock());
        // Copied under the lock, then worked on outside it, so the override checks never hold it.
        s = stored();
    }
    overrideFrom("VELLORA_MUSICBRAINZ_URL", s.musicBrainzUrl, s.musicBrainzRefused);
    overrideFrom("VELLORA_COVERART_URL", s.coverArtUrl, s.coverArtRefused);
    overrideFrom("VELLORA_CDDB_URL", s.cddbUrl, s.cddbRefused);
    // Only these three lose trailing slashes; cddbUrl keeps its own.
    s.ctdbUrl = withoutTrailingSlash(vlr::verify::currentVerifySettings().ctdbUrl);
    s.musicBrainzUrl = withoutTrailingSlash(s.musicBrainzUrl);
    s.coverArtUrl = withoutTrailingSlash(s.coverArtUrl);
    return s;
}

bool changeSetting(const std::string& key, const std::string& value, std::string& error)
{
    std::lock_guard lock(settingsLock());
    MetaSettings& s = stored();
    // Empty restores the build's address; anything else must pass isServiceUrl, or nothing
    // changes.
    auto url = [&](std::string& target, const char* fallback) {
        if (!value.empty() && !isServiceUrl(value)) {
            error = key + ": not an http:// or https:// address";
            return false;
        }
        target = value.empty() ? fallback : value;
        return true;
    };
    if (key == "email") {
        if (!value.empty() && !isPlainEmail(value)) {
            error = "email: not a plain address such as name@example.org";
            return false;
        }
        s.email = value;
        return true;
    }
    if (key == "musicbrainz_url")
        return url(s.musicBrainzUrl, VELLORA_BUILD_MUSICBRAINZ_URL);
    if (key == "coverart_url")
        return url(s.coverArtUrl, VELLORA_BUILD_COVERART_URL);
    if (key == "cddb_url")
        return url(s.cddbUrl, VELLORA_BUILD_CDDB_URL);
    if (key == "cover_art") {
        if (value != "1" && value != "0" && !value.empty()) {
            error = "cover_art: 1 or 0";
            return false;
        }
        // Empty counts as on; only "0" turns covers off.
        s.coverArt = value != "0";
        return true;
    }
    // The key is cut to 40 bytes so the message stays short whatever the caller passed.
    error = "unknown setting \"" + key.substr(0, 40) + "\"";
    return false;
}

} // namespace vlr::meta

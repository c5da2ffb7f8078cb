// Settings of the metadata lookup. Set through the engine's exports (the GUI's options, the CLI's
// flags); the base addresses give way to VELLORA_MUSICBRAINZ_URL, VELLORA_COVERART_URL and
// VELLORA_CDDB_URL from the environment, so tests point them at loopback servers.
#pragma once

#include <chrono>
#include <string>

namespace vlr::meta {

struct MetaSettings {
    std::string email; // the user's own address, for the CDDB greeting; empty: no CDDB server lookups
    std::string musicBrainzUrl; // base, e.g. "https://musicbrainz.org"
    std::string coverArtUrl; // base, e.g. "https://coverartarchive.org"
    std::string cddbUrl; // the cddb.cgi address
    // Why a service is not asked: its address from the environment is not one we would send a request
    // to. Its address is empty then, so nothing, not even the public service, is contacted instead.
    std::string musicBrainzRefused, coverArtRefused, cddbRefused;
    bool coverArt = true; // fetch front covers
    std::chrono::milliseconds timeout { 15000 }; // one exchange with a service, connection included
    // The CUETools database's base address: verification's setting ("ctdb_url", VELLORA_CTDB_URL), one
    // for both uses of the database; empty: not asked.
    std::string ctdbUrl;
};

// A copy of the current settings, environment overrides applied.
MetaSettings currentSettings();

// key: "email", "musicbrainz_url", "coverart_url", "cddb_url", "cover_art" ("1"/"0"). An empty value
// restores the default. False, with the reason, for an unknown key or a value that does not fit
// (an address that is not http(s), an e-mail address with blanks...).
bool changeSetting(const std::string& key, const std::string& value, std::string& error);

// A plain address "user@host.name" without blanks, controls or characters a protocol line would mind.
bool isPlainEmail(const std::string& text);
// "http://" or "https://" and a host: no blanks, controls, user info or fragment.
bool isServiceUrl(const std::string& text);

} // namespace vlr::meta

// The MusicBrainz disc id from its parts, for builds without libdiscid: the table written as the hex text
// that is hashed, and the text's SHA-1 in MusicBrainz's base64.
#pragma once

#include <string>

namespace vlr::meta {

// offsets[0] is the lead-out, offsets[first..last] the tracks' start sectors (150 added). False with the
// reason for a table that makes no disc (bad track numbers, offsets out of order or past the lead-out).
bool musicBrainzTocText(int first, int last, const int offsets[100], std::string& text, std::string& error);

// The 28-character id of a SHA-1 digest: base64 with '.', '_' and '-' for '+', '/' and '='.
std::string musicBrainzIdOfDigest(const unsigned char digest[20]);

// The disc id of a table: libdiscid where the build has it, else the text above hashed by the system.
bool musicBrainzDiscId(int first, int last, const int offsets[100], std::string& id, std::string& error);

} // namespace vlr::meta

// Reading the metadata records of a CUETools database answer: each <metadata> under <ctdb> becomes a
// candidate, its <track> children the disc's tracks in order, its <label>, <release> and <coverart>
// children what the user tells releases apart by and where their covers are.
//   <metadata source="musicbrainz" id="..." artist="..." album="..." year="1999" discnumber="1"
//             disccount="2" discname="..." barcode="..." genre="..." relevance="100">
//     <track name="..." artist="..."/>  <label name="..." catno="..."/>  <release country="GB" date="..."/>
//     <coverart uri="http://..." uri150="http://..." primary="true"/>
//   </metadata>
// Values are cleaned like every outside text; a number that does not read is unknown, not an error.
#pragma once

#include "meta/disc_metadata.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlr::meta {

inline constexpr size_t kMaxCtdbRecords = 50;
inline constexpr size_t kMaxCtdbCoverUrls = 4; // per record

struct CtdbRecord {
    DiscMetadata disc; // source Ctdb
    std::string origin; // where the database had it from: "musicbrainz", "discogs", "freedb"...
    std::vector<std::string> coverUrls; // the primary cover first
};

// trackCount: the disc's audio tracks; a record listing another number of tracks is of another
// pressing and left out. firstTrack numbers the tracks. nullopt with the reason when the answer is not
// a well-formed <ctdb> document.
std::optional<std::vector<CtdbRecord>> parseCtdbMetadata(
    std::string_view body, int trackCount, int firstTrack, std::string& error);

} // namespace vlr::meta

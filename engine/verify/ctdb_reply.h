// The CUETools database's answer to a lookup (XML): one <entry/> per group of submissions with the same
// checksums, under a <ctdb> root, beside <metadata> records (meta/ctdb_metadata.h).
//   <entry id="123" crc32="1abcb449" confidence="7" npar="16" stride="5880" hasparity="/parity/123"
//          syndrome="(base64)" trackcrcs="82bdc1f5 0180fa79 81044cd6" toc="0:500:800:1400"/>
#pragma once

#include "verify/ctdb_xml.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlr::verify {

inline constexpr size_t kMaxCtdbEntries = 1000;

struct CtdbEntry {
    std::string id;
    uint32_t crc32 = 0; // the whole disc's
    uint32_t confidence = 0; // how many submissions it stands for
    uint32_t npar = 0;
    uint32_t stride = 0; // samples
    std::string parityUrl; // where its parity is kept; empty: none
    std::string parity; // base64, as sent (older entries)
    std::string syndrome; // base64, as sent
    std::vector<uint32_t> trackCrcs; // empty when the entry has none
    std::string toc; // the submitters' table of contents
};

// The entries of a reply; false with a reason when it is not a well-formed <ctdb> document, an entry
// lacks or garbles a number, or it is larger than the limits above.
bool parseCtdbReply(std::string_view body, std::vector<CtdbEntry>& entries, std::string& error);

} // namespace vlr::verify

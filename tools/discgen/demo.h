// The demo disc: DIR/vellora-demo.cue + .bin (three short pieces) and its CDDB entry in
// DIR/cddb/misc/<disc id>, so the programs show real titles when pointed at that folder.
#pragma once

#include <cstdint>
#include <string>

namespace discgen {

struct DemoDisc {
    std::string cue;
    std::string cddbEntry;
    uint32_t discId = 0;
};

// Throws std::runtime_error on failure.
DemoDisc writeDemoDisc(const std::string& dir);

} // namespace discgen

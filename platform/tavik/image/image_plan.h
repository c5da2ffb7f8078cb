// What a parsed sheet describes: the bins (open), and which of their bytes lie at which disc address.
//
//   disc LBA  0 ........................................................ leadout
//             | extent: bin 0 @ byte 0 | zeros (PREGAP) | extent: bin 0 @ byte n | ...
//
// Extents cover [0, leadout) without holes, in address order.
#pragma once

#include "disc_source.h"
#include "image_file.h"

#include <memory>
#include <string>
#include <vector>

namespace tavik::image {

struct BinFile {
    std::string path;
    std::unique_ptr<ImageFile> file;
    uint64_t size = 0; // bytes it serves (decoded ones: of PCM)
};

enum class FileKind {
    Raw, // bytes as stored
    Wave, // a WAVE file: its data chunk's samples
    Audio, // an audio container as a cue's WAVE / FLAC / AIFF names it: FLAC by its signature, else WAVE
};

struct Extent {
    uint32_t lba = 0;
    uint32_t count = 0;
    int file = -1; // index into ImagePlan::files; -1 = zeros not held in any bin
    uint64_t offset = 0; // byte offset of the extent's first sector in the bin
    bool swap = false; // big-endian audio in the bin: swap to little-endian on reading
};

struct ImagePlan {
    std::vector<BinFile> files;
    std::vector<Extent> extents;
    DiscLayout layout;
    DiscText text; // the sheet's text commands

    // Opens a file named by the sheet (relative to the sheet's folder) once, however often it is named.
    // Returns its index, or -1 with a reason in error.
    int openBin(const std::string& sheetFolder, const std::string& name, std::string& error,
        FileKind kind = FileKind::Raw);
    // True when any file's audio is decoded rather than read as stored.
    bool decoded() const;

    // Appends count sectors at the current end of the disc.
    void addZeros(uint32_t count);
    void addData(int file, uint64_t offset, uint32_t count, bool swap);
    uint32_t end() const { return extents.empty() ? 0 : extents.back().lba + extents.back().count; }

    // Moves everything from lba on (sectors, tracks, their INDEX 00, the lead-out) count sectors later,
    // with zeros in between.
    void insertZeros(uint32_t lba, uint32_t count);
    // One sector as stored (no swapping); false when it lies in no file or cannot be read.
    bool readStored(uint32_t lba, uint8_t* out);
};

// The sectors between an enhanced CD's two sessions: the first session's lead-out (6750), the second
// one's lead-in (4500) and the data track's pregap (150).
inline constexpr uint32_t kSessionGap = 11400;

// A data track last, after audio, is an enhanced CD's second session: it starts kSessionGap after the
// audio ends. A raw data track says where it starts in its sectors' headers and is placed there; one
// whose sectors the image does not hold as raw ones (cooked) is placed at the usual gap. Call after the
// layout and lead-out are complete.
void placeSecondSession(ImagePlan& plan, bool cooked);

// Whole sectors in size bytes; warns on stderr about a partial last sector, which is ignored.
uint64_t wholeSectors(const BinFile& file);

} // namespace tavik::image

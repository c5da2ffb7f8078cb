// What a drive object reads from: a real drive or a disc image.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavik {

// Sub-channel Q control bits a track carries besides "data" (the same values as in the TOC).
enum : uint8_t {
    kControlPreEmphasis = 0x01,
    kControlCopyPermitted = 0x02,
    kControlFourChannel = 0x08,
};

struct TocTrack {
    uint8_t number = 0;
    bool data = false;
    uint32_t lba = 0; // logical sector number of the track's start (INDEX 01)
    // What the plain table of contents does not hold: where INDEX 00 begins (when before INDEX 01) and
    // the control bits. Unset when the source cannot tell (an image that says nothing, a drive whose
    // sub-channel was not read); an image sheet or the drive's Q sub-channel sets them.
    std::optional<uint32_t> index0 {};
    std::optional<uint8_t> control {};
};

// A disc's table of contents in plain form; mmc_toc.h turns it into the READ TOC answer.
struct DiscLayout {
    std::vector<TocTrack> tracks; // in disc order
    uint32_t leadout = 0; // first sector after the last track
};

// What a disc says about itself: CD-Text (or a cue sheet's text commands), the catalogue number and
// the ISRCs. UTF-8; empty where the disc says nothing.
struct TextEntry {
    std::string title;
    std::string performer;
    std::string songwriter;
    std::string isrc; // tracks only
};
struct DiscText {
    TextEntry disc;
    std::string catalog; // media catalogue number
    std::string genre;
    std::string date; // a cue sheet's REM DATE ("1994", "1994-05-02")
    std::string comment; // REM COMMENT
    std::string discId; // REM DISCID: the freedb id the sheet's maker computed
    std::map<int, TextEntry> tracks; // by track number
};

class DiscSource {
public:
    virtual ~DiscSource() = default;
    virtual DiscText text() const { return {}; }
    virtual const DiscLayout& layout() const = 0;
    // Learns, at the cost of reads, what the table of contents does not say: a real drive's pregaps
    // from the Q sub-channel (TocTrack::index0). An image's sheet says them already.
    virtual void searchPregaps() { }
    // True for an image whose audio is decoded from WAVE or FLAC files: only this reader reads it.
    virtual bool decodedAudio() const { return false; }
    // Fills count x 2352 bytes; a sector that cannot be read is zeros and makes the result false.
    virtual bool readSectors(uint32_t lba, uint32_t count, uint8_t* out) = 0;
};

// Why a drive offers nothing to read. An empty drive (for a mapped image: no sheet at its path, which is
// how tests take a disc out) is a normal state that callers pass over quietly; a fault is worth telling.
enum class OpenFault { None, NoDisc, Fault };
struct OpenError {
    OpenFault fault = OpenFault::None;
    std::string message; // for people: what is wrong ("no disc" for an empty drive)
};

// Opens a disc image (.cue or .toc sheet). Null with the reason in error.
std::unique_ptr<DiscSource> openImage(const std::string& path, OpenError& error);

// A disc image from a sheet's text (a .toc sheet when toc, else a cue sheet) whose files are named
// relative to folder: what openImage does once the sheet is read, for callers that hold the text.
std::unique_ptr<DiscSource> sheetSource(
    const std::string& text, const std::string& folder, bool toc, std::string& error);

// Opens a real drive through libcdio. Null with the reason in error.
std::unique_ptr<DiscSource> openDevice(const std::string& device, OpenError& error);

} // namespace tavik

// Writes disc images (cue/bin, optionally a cdrdao .toc) with known contents, for tests and benches.
//
// Layout of one track in the image data and on the disc (addresses are LBAs, 0 = first sector):
//
//   ... prev track | gap (PREGAP, not in the data) | pregap (INDEX 00, in the data) | sectors (INDEX 01 ...)
//   |
//                                                                                    ^ trackStart[i]
//
// Audio sectors hold audioSector(track, k) where k counts from INDEX 01. Sectors of a held pregap carry
// a quiet but non-silent pattern of their own; an unheld gap reads as zeros. Data tracks hold raw
// 2352-byte Mode 1 / Mode 2 sectors (sync, header with the sector's own address, deterministic payload).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace discgen {

inline constexpr uint32_t kSectorSize = 2352;

enum class Kind { Audio, Mode1, Mode2 };

// What an audio track sounds like: hashed samples (the default), a tone over a faint hiss (music-like:
// what byte-order and overlap checks of real-drive readers expect), or digital silence (pregap too).
enum class Sound { Hashed, Tone, Silence };

struct TrackSpec {
    Kind kind = Kind::Audio;
    uint32_t sectors = 0; // from INDEX 01 to the track's end
    uint32_t pregap = 0; // INDEX 00 sectors held in the data, before INDEX 01
    uint32_t gap = 0; // PREGAP sectors NOT held in the data: shift what follows, read as zeros
    Sound sound = Sound::Hashed;
    std::string isrc {}, title {}, performer {}; // written to the cue sheet when set
};

// How the audio is stored: raw bins, WAVE files, or FLAC files (audio tracks only for the last two).
enum class Container { Bin, Wave, Flac };

struct Options {
    bool motorola = false; // audio stored big-endian (cue MOTOROLA, .toc without SWAP); data never swapped
    bool multiFile = false; // one bin per track instead of one for the whole disc
    bool toc = false; // also write NAME.toc (cdrdao) over the same bins (not with FLAC files)
    Container container = Container::Bin;
    // With multiFile: a track's INDEX 00 sectors end the previous track's file, as rippers that split
    // at INDEX 01 write them.
    bool pregapInPreviousFile = false;
    std::string catalog {}, title {}, performer {}; // the disc's, written to the cue sheet when set
};

struct Image {
    std::string cue; // absolute path of NAME.cue
    std::string toc; // absolute path of NAME.toc, empty unless asked for
    std::vector<std::string> bins; // absolute paths of the bins (or audio files), in disc order
    std::vector<TrackSpec> tracks; // as given
    Options options;
    std::vector<uint32_t> trackStart; // LBA of each track's INDEX 01 (track i+1)
    uint32_t leadout = 0; // first LBA after the last track
};

// Writes DIR/NAME.cue (+ bins, + .toc) for the tracks, numbered from 1. DIR is created when missing.
// Throws std::runtime_error on failure (bad spec, write error).
Image writeImage(const std::string& dir, const std::string& name, const std::vector<TrackSpec>& tracks,
    const Options& options = {});

// The layout writeImage would produce, without writing anything (paths left empty).
Image planImage(const std::vector<TrackSpec>& tracks, const Options& options = {});

// The little-endian bytes a reader must deliver for a disc LBA of that image (zeros outside the disc
// and in unheld gaps).
void expectedSector(const Image& image, uint32_t lba, uint8_t out[kSectorSize]);

// Deterministic, non-silent, different per track and sector (a sector shifted by one is spotted).
// Little-endian 16-bit stereo.
void audioSector(int trackNumber, uint32_t sectorInTrack, uint8_t out[kSectorSize]);

// freedb/CDDB disc id; trackStarts are LBAs without the 150-sector offset, leadout likewise.
uint32_t freedbDiscId(const std::vector<uint32_t>& trackStarts, uint32_t leadout);

// "mm:ss:ff" of a sector count (75 frames a second).
std::string msf(uint32_t sectors);

} // namespace discgen

// The AccurateRip database's answer for one disc and how a rip's checksums compare with it.
//
// The answer is a run of chunks, one per group of submissions, to the end of the body:
//   u8 trackCount, u32le id1, u32le id2, u32le freedb,
//   trackCount x (u8 confidence, u32le crc, u32le frame450)
// A chunk holds either v1 or v2 checksums and does not say which.
#pragma once

#include "verify/disc_ids.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlr::verify {

inline constexpr size_t kMaxReplyBytes = 1 << 20; // real entries are a few KiB

struct ReplyChunk {
    struct Track {
        uint8_t confidence = 0;
        uint32_t crc = 0;
        uint32_t frame450 = 0;
    };
    std::vector<Track> tracks;
};

// The chunks of a reply for the disc `id`; false with a reason when the body is empty, too large, cut
// inside a chunk, or holds a chunk for another disc or another number of tracks.
bool parseReply(
    std::string_view body, const AccurateRipId& id, std::vector<ReplyChunk>& chunks, std::string& error);

enum class ArVerdict {
    Accurate,
    NotAccurate, // the disc is known, this track's checksums are not among its entries
    NotInDatabase, // no entry for the disc (or none for this track: all confidences 0)
    Unchecked, // no lookup was made or it failed
    NotCovered, // hidden audio before track 1: the database keeps no checksums for it
};

struct ArTrackResult {
    ArVerdict verdict = ArVerdict::Unchecked;
    uint32_t confidence = 0; // of the best matching entry
    uint32_t maxConfidence = 0; // of the best entry for this track
    bool matchedV2 = false; // the match was with the v2 checksum (v1 otherwise)
};

// trackIndex counts audio tracks from 0. A checksum of 0 never matches (an empty read would).
ArTrackResult compareTrack(
    const std::vector<ReplyChunk>& chunks, size_t trackIndex, uint32_t v1, uint32_t v2);

// "accurate (confidence 12 of 20)", "not accurate (best confidence 20)", "not in database", "not checked",
// "not part of AccurateRip (hidden audio)".
std::string describe(const ArTrackResult& result);

} // namespace vlr::verify

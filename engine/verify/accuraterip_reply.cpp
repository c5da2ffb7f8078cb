/*
 * Parses an AccurateRip reply and checks a rip's CRCs against it. A reply is a run of chunks. Each
 * chunk is a 13-byte header (a track-count byte and three little-endian 32-bit disc ids) followed
 * by 9 bytes per track (a confidence byte, the CRC and a further 32-bit value). compareTrack takes
 * the highest-confidence entry that matches either CRC form, and describe turns the verdict into
 * text.
 */
#include "verify/accuraterip_reply.h"

#include <algorithm>
#include <cstdio>

namespace vlr::verify {

namespace {

// The header is 1 + 4 + 4 + 4 bytes; a track is 1 + 4 + 4.
constexpr size_t kHeaderBytes = 13;
constexpr size_t kTrackBytes = 9;

uint32_t le32(const unsigned char* p)
{
    // Little-endian: the bytes 01 02 03 04 give 0x04030201.
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

std::string hex(uint32_t v)
{
    char text[12];
    // Eight lower-case hex digits with zero padding, e.g. 0x1a gives "0000001a".
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

} // namespace

bool parseReply(
    std::string_view body, const AccurateRipId& id, std::vector<ReplyChunk>& chunks, std::string& error)
{
    // The list is emptied here and on every failure, so a caller never sees part of a reply.
    chunks.clear();
    if (body.empty()) {
        error = "empty reply";
        return false;
    }
    if (body.size() > kMaxReplyBytes) {
        error = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    size_t at = 0;
    while (at < body.size()) {
        // For a 2-track disc, one chunk takes 13 + 18 = 31 bytes; a 40-byte body then fails here
        // at byte 31, since only 9 bytes remain.
        if (body.size() - at < kHeaderBytes) {
            error = "reply cut inside a chunk header at byte " + std::to_string(at);
            chunks.clear();
            return false;
        }
        const uint32_t count = p[at];
        const uint32_t id1 = le32(p + at + 1), id2 = le32(p + at + 5), freedb = le32(p + at + 9);
        // Every chunk's header must name this disc, not only the first one.
        if (count != id.audioTracks || id1 != id.id1 || id2 != id.id2 || freedb != id.freedb) {
            error = "reply for another disc (" + std::to_string(count) + " tracks, " + hex(id1) + "-"
                + hex(id2) + "-" + hex(freedb) + ")";
            chunks.clear();
            return false;
        }
        at += kHeaderBytes;
        // count is a single byte, so count * 9 is at most 2295 and cannot overflow.
        if (body.size() - at < count * kTrackBytes) {
            error = "reply cut inside a chunk at byte " + std::to_string(at);
            chunks.clear();
            return false;
        }
        ReplyChunk chunk;
        chunk.tracks.resize(count);
        for (auto& t : chunk.tracks) {
            t.confidence = p[at];
            t.crc = le32(p + at + 1);
            t.frame450 = le32(p + at + 5);
            at += kTrackBytes;
        }
        chunks.push_back(std::move(chunk));
    }
    return true;
}

ArTrackResult compareTrack(const std::vector<ReplyChunk>& chunks, size_t trackIndex, uint32_t v1, uint32_t v2)
{
    ArTrackResult result;
    for (const auto& chunk : chunks) {
        // Chunks too short for this track, entries with zero confidence and zero CRCs are skipped.
        // A zero CRC still raises maxConfidence, but it can never match.
        if (trackIndex >= chunk.tracks.size())
            continue;
        const auto& entry = chunk.tracks[trackIndex];
        if (entry.confidence == 0)
            continue;
        result.maxConfidence = std::max<uint32_t>(result.maxConfidence, entry.confidence);
        if (entry.crc == 0)
            continue;
        const bool matchV1 = entry.crc == v1, matchV2 = entry.crc == v2;
        // The highest confidence among matching entries wins: with A (confidence 5, crc == v2) and
        // B (12, crc == v1), the result is 12 with matchedV2 false. When v1 equals v2, the match
        // counts as v1.
        if ((matchV1 || matchV2) && entry.confidence > result.confidence) {
            result.confidence = entry.confidence;
            result.matchedV2 = matchV2 && !matchV1;
        }
    }
    // With no entry of nonzero confidence for the track, the verdict is NotInDatabase even when
    // chunks exist.
    if (result.maxConfidence == 0)
        result.verdict = ArVerdict::NotInDatabase;
    else
        result.verdict = result.confidence > 0 ? ArVerdict::Accurate : ArVerdict::NotAccurate;
    return result;
}

std::string describe(const ArTrackResult& result)
{
    // E.g. confidence 12 and maxConfidence 40 give "accurate (confidence 12 of 40)"; Unchecked and
    // any other value end in "not checked".
    switch (result.verdict) {
    case ArVerdict::Accurate:
        return "accurate (confidence " + std::to_string(result.confidence) + " of "
            + std::to_string(result.maxConfidence) + ")";
    case ArVerdict::NotAccurate:
        return "not accurate (best confidence " + std::to_string(result.maxConfidence) + ")";
    case ArVerdict::NotInDatabase:
        return "not in database";
    case ArVerdict::NotCovered:
        return "not part of AccurateRip (hidden audio)";
    case ArVerdict::Unchecked:
        break;
    }
    return "not checked";
}

} // namespace vlr::verify

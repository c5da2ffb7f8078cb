#include "cdtext_packs.h"

#include <map>

namespace tavik {

namespace {

constexpr size_t kPack = 18;
enum : uint8_t {
    kTitle = 0x80,
    kPerformer = 0x81,
    kSongwriter = 0x82,
    kGenre = 0x87,
    kCodes = 0x8E, // UPC/EAN for the disc, ISRC for tracks
    kBlockInfo = 0x8F,
};

std::string latin1ToUtf8(const std::string& in)
{
    std::string out;
    for (const char c : in) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | b >> 6);
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string* fieldOf(DiscText& text, uint8_t type, int track)
{
    TextEntry& entry = track == 0 ? text.disc : text.tracks[track];
    switch (type) {
    case kTitle:
        return &entry.title;
    case kPerformer:
        return &entry.performer;
    case kSongwriter:
        return &entry.songwriter;
    case kGenre:
        return track == 0 ? &text.genre : nullptr;
    case kCodes:
        return track == 0 ? nullptr : &entry.isrc;
    default:
        return nullptr;
    }
}

} // namespace

bool parseCdTextPacks(const uint8_t* packs, size_t size, DiscText& text)
{
    bool latin1 = true;
    for (size_t at = 0; at + kPack <= size; at += kPack)
        if (packs[at] == kBlockInfo && packs[at + 1] == 0 && ((packs[at + 3] >> 4) & 7) == 0)
            latin1 = packs[at + 4] == 0x00; // 0x01 is ASCII; double-byte sets are not read

    struct Run {
        std::string buffer, previous;
        int track = 0;
        bool started = false;
    };
    std::map<uint8_t, Run> runs;
    bool any = false;
    for (size_t at = 0; at + kPack <= size; at += kPack) {
        const uint8_t* p = packs + at;
        const uint8_t type = p[0];
        if (type < kTitle || type > kCodes || type == kBlockInfo || (p[3] & 0x80) || ((p[3] >> 4) & 7) != 0)
            continue;
        Run& run = runs[type];
        // The pack's track number is that of its first character's string.
        run.track = p[1] & 0x7F;
        // The first genre pack opens with the genre's 2-byte code; its text follows.
        const size_t from = type == kGenre && !run.started ? 2 : 0;
        run.started = true;
        for (size_t i = from; i < 12; ++i) {
            const auto c = static_cast<char>(p[4 + i]);
            if (c != '\0') {
                run.buffer += c;
                continue;
            }
            // An empty string is a track without this field: counted all the same.
            std::string value = run.buffer == "\t" ? run.previous : run.buffer;
            run.previous = value;
            run.buffer.clear();
            if (!value.empty() && run.track <= 99)
                if (std::string* field = fieldOf(text, type, run.track)) {
                    *field = latin1 ? latin1ToUtf8(value) : value;
                    any = true;
                }
            ++run.track;
        }
    }
    return any;
}

} // namespace tavik

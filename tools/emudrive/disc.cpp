/*
 * Reads a cue sheet over raw sector files and turns it into a disc. load() parses the sheet into
 * tracks, open file descriptors and the breaks that PREGAP and new sessions put between file runs,
 * then lays the files out as extents in ascending LBA order and resolves each INDEX to an LBA.
 * sector() finds a sector's extent by binary search and reads it from its file, while position()
 * and qSubchannel() derive the sub-channel from the tracks. buildCdText() fills the CD-Text packs
 * once, at the end of a successful load(), which appends to the members without clearing them.
 */
#include "disc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace emudrive {

namespace {

// The words of a sheet line; a quoted word keeps its blanks.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        // An opening quote with no closing quote takes the rest of the line as the word.
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        out.push_back(word);
    }
    return out;
}

// Converts an M:S:F time to a count of sectors, at 75 a second: 01:02:03 gives (60 + 2) * 75 + 3 =
// 4653. The trailing %c makes sscanf return 4 when text follows, so such a time is rejected, as
// are seconds above 59 or frames above 74.
bool msf(const std::string& text, uint32_t& out)
{
    unsigned m = 0, s = 0, f = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u:%u:%u%c", &m, &s, &f, &tail) != 3 || s > 59 || f > 74)
        return false;
    out = (m * 60 + s) * 75 + f;
    return true;
}

// Packs the last two decimal digits of v into one byte, with the tens in the high nibble: 47
// becomes 0x47 and 123 becomes 0x23.
uint8_t bcd(uint32_t v)
{
    return static_cast<uint8_t>((v / 10 % 10) << 4 | (v % 10));
}

// CD-Text is ISO 8859-1: UTF-8 letters of that range are carried over, others become '?'.
std::string latin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            // A two-byte sequence led by 0xC2 or 0xC3 covers U+0080..U+00FF, so the lead's low two
            // bits and the next byte's low six bits make the Latin-1 byte: C3 A9 becomes 0xE9.
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            // Any other lead byte, or a lone 0xC2/0xC3 at the end, skips its continuation bytes
            // and yields a single '?'.
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
            out += '?';
        }
    }
    return out;
}

} // namespace

// Bitwise, most significant bit first, with polynomial 0x1021 and a zero start, and the result
// inverted at the end.
uint16_t crc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

Disc::~Disc()
{
    // Only files whose open and fstat succeeded were added to files_, so every fd closed here is
    // one load() opened.
    for (const File& f : files_)
        ::close(f.fd);
}

bool Disc::load(const std::string& cuePath, std::string& error)
{
    std::ifstream in(cuePath);
    if (!in) {
        error = "cannot read " + cuePath;
        return false;
    }
    // FILE names are resolved against the sheet's own folder, not the working directory.
    const std::filesystem::path folder = std::filesystem::path(cuePath).parent_path();

    // Where each track's indexes sit in the files, and where the sheet breaks the files' run on the
    // disc: PREGAP (zeros) and a new session (nothing readable).
    struct Place {
        int file = 0;
        uint64_t offset = 0;
    };
    struct Break {
        Place at;
        uint32_t length = 0;
        bool session = false;
    };
    // One per TRACK, in sheet order, so pending[t] belongs to tracks_[t]: the INDEX places, the
    // PREGAP length and whether the track opens a new session.
    struct Pending {
        std::vector<std::pair<int, Place>> indexes;
        uint32_t gap = 0;
        bool newSession = false;
    };
    std::vector<Break> breaks;
    std::vector<Pending> pending;
    std::string discTitle, discPerformer, discSongwriter;
    int session = 1;
    // Set by REM SESSION and used up by the next TRACK, which then starts the next session.
    bool nextSession = false;

    std::string line;
    int lineNo = 0;
    // The line number is that of the line being parsed; for errors found after the loop it is the
    // sheet's last line.
    auto fail = [&](const std::string& why) {
        error = cuePath + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        const auto w = words(line);
        if (w.empty())
            continue;
        std::string key = w[0];
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // INDEX, PREGAP, ISRC and FLAGS need a TRACK and are ignored before the first one; before
        // any track, TITLE, PERFORMER and SONGWRITER go to the disc instead.
        DiscTrack* current = tracks_.empty() ? nullptr : &tracks_.back();
        if (key == "FILE" && w.size() >= 3) {
            File file;
            file.path = (folder / w[1]).string();
            file.bigEndian = w[2] == "MOTOROLA";
            if (w[2] != "BINARY" && w[2] != "MOTOROLA")
                return fail("only BINARY and MOTOROLA files are emulated");
            file.fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st { };
            if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
                if (file.fd >= 0)
                    ::close(file.fd);
                return fail("cannot read " + file.path);
            }
            // Only whole 2352-byte sectors count, so a partial sector at the end of a file is
            // never read.
            file.sectors = static_cast<uint64_t>(st.st_size) / kSector;
            files_.push_back(file);
        } else if (key == "TRACK" && w.size() >= 3) {
            if (files_.empty())
                return fail("TRACK before FILE");
            DiscTrack track;
            track.number = std::atoi(w[1].c_str());
            track.audio = w[2] == "AUDIO";
            // Data tracks are mode 2 when their type starts with MODE2, otherwise mode 1.
            track.mode = track.audio ? 0 : (w[2].rfind("MODE2", 0) == 0 ? 2 : 1);
            track.control = track.audio ? 0 : 4;
            if (nextSession)
                ++session;
            track.session = session;
            tracks_.push_back(track);
            pending.push_back({ {}, 0, nextSession });
            nextSession = false;
        } else if (key == "INDEX" && w.size() >= 3 && current) {
            uint32_t at = 0;
            if (!msf(w[2], at))
                return fail("bad INDEX time");
            Pending& p = pending.back();
            // An INDEX time is an offset in sectors within the latest FILE, so the place records
            // that file and that offset.
            const Place place { static_cast<int>(files_.size()) - 1, at };
            // Only a track's first INDEX decides where its gap goes in the file run. A PREGAP
            // inserts that many zero sectors just before it, and a new session inserts kSessionGap
            // sectors that read as nothing; the session takes precedence when both apply.
            if (p.indexes.empty() && (p.gap || p.newSession))
                breaks.push_back({ place, p.newSession ? kSessionGap : p.gap, p.newSession });
            p.indexes.emplace_back(std::atoi(w[1].c_str()), place);
        } else if (key == "PREGAP" && w.size() >= 2 && current) {
            if (!msf(w[1], pending.back().gap))
                return fail("bad PREGAP time");
        } else if (key == "ISRC" && w.size() >= 2 && current) {
            current->isrc = w[1];
        } else if (key == "CATALOG" && w.size() >= 2) {
            catalog_ = w[1];
        } else if (key == "FLAGS" && current) {
            for (size_t i = 1; i < w.size(); ++i)
                current->control |= w[i] == "PRE" ? 1 : w[i] == "DCP" ? 2 : w[i] == "4CH" ? 8 : 0;
        } else if (key == "TITLE" || key == "PERFORMER" || key == "SONGWRITER") {
            const std::string value = w.size() >= 2 ? w[1] : "";
            std::string& field = key == "TITLE" ? (current ? current->title : discTitle)
                : key == "PERFORMER"            ? (current ? current->performer : discPerformer)
                                                : (current ? current->songwriter : discSongwriter);
            field = value;
        } else if (key == "REM" && w.size() >= 3 && w[1] == "SESSION") {
            // A REM SESSION numbered above the current session makes the next TRACK open a new
            // one; a repeated or lower number does nothing.
            nextSession = std::atoi(w[2].c_str()) > session;
        }
    }
    if (tracks_.empty())
        return fail("no tracks");

    // The files' runs on the disc, in order, broken where the sheet says.
    uint32_t lba = 0;
    // Walks each file from its start, emitting a file extent up to each break in it, then the
    // break's own extent, then the file's remainder, with lba running on across files. Example: a
    // 1000-sector file with a 150-sector PREGAP at offset 300 gives file sectors 0..299 at LBA 0,
    // zeros at 300..449, file sectors 300..999 at 450..1149, and a lead-out of 1150.
    for (int f = 0; f < static_cast<int>(files_.size()); ++f) {
        uint64_t from = 0;
        for (const Break& b : breaks) {
            if (b.at.file != f)
                continue;
            // A break at the current position adds no empty file extent, but its gap is still laid
            // down.
            if (b.at.offset > from)
                extents_.push_back({ lba, static_cast<uint32_t>(b.at.offset - from), f, from });
            lba += static_cast<uint32_t>(b.at.offset - from);
            extents_.push_back({ lba, b.length, b.session ? -2 : -1, 0 });
            lba += b.length;
            from = b.at.offset;
        }
        if (files_[f].sectors > from)
            extents_.push_back({ lba, static_cast<uint32_t>(files_[f].sectors - from), f, from });
        lba += static_cast<uint32_t>(files_[f].sectors - from);
    }
    leadout_ = lba;
    // Finds the file extent holding a place; since a gap sits just before its place, a place after
    // a gap maps past that gap.
    auto lbaOf = [&](const Place& p) -> uint32_t {
        for (const Extent& e : extents_)
            if (e.file == p.file && p.offset >= e.fileSector && p.offset < e.fileSector + e.count)
                return e.lba + static_cast<uint32_t>(p.offset - e.fileSector);
        return lba; // at a file's very end
    };
    for (size_t t = 0; t < tracks_.size(); ++t) {
        DiscTrack& track = tracks_[t];
        bool haveStart = false, havePregap = false;
        for (const auto& [number, place] : pending[t].indexes) {
            const uint32_t at = lbaOf(place);
            // INDEX 00 sets the pregap start. INDEX 01 and later go into indexes in sheet order,
            // and INDEX 01 also sets start.
            if (number == 0) {
                track.pregapStart = at;
                havePregap = true;
            } else {
                if (number == 1) {
                    track.start = at;
                    haveStart = true;
                }
                track.indexes.push_back(at);
            }
        }
        if (!haveStart)
            return fail("track " + std::to_string(track.number) + " has no INDEX 01");
        if (!havePregap)
            track.pregapStart = pending[t].newSession ? track.start : track.start - pending[t].gap;
    }
    // Built last, since the packs need every track's number and text.
    buildCdText(discTitle, discPerformer, discSongwriter);
    return true;
}

const DiscTrack* Disc::track(int number) const
{
    for (const auto& t : tracks_)
        if (t.number == number)
            return &t;
    return nullptr;
}

// Takes the last track whose pregap starts at or before lba, which relies on tracks_ being in disc
// order. A sector in a session gap is therefore credited to the track before it, and nothing at or
// past the lead-out has a track.
const DiscTrack* Disc::trackAt(uint32_t lba) const
{
    const DiscTrack* found = nullptr;
    for (const auto& t : tracks_)
        if (t.pregapStart <= lba)
            found = &t;
    return lba < leadout_ ? found : nullptr;
}

bool Disc::hasAudio() const
{
    return std::any_of(tracks_.begin(), tracks_.end(), [](const DiscTrack& t) { return t.audio; });
}

bool Disc::hasData() const
{
    return std::any_of(tracks_.begin(), tracks_.end(), [](const DiscTrack& t) { return !t.audio; });
}

// Pregap sectors count as their track's; the lead-out and beyond are not audio.
bool Disc::isAudio(uint32_t lba) const
{
    const DiscTrack* t = trackAt(lba);
    return t && t->audio;
}

bool Disc::sector(uint32_t lba, uint8_t out[kSector]) const
{
    std::memset(out, 0, kSector);
    // Extents were appended in ascending LBA order, so upper_bound finds the first extent starting
    // after lba, and the one before it is the only one that can hold lba.
    auto e = std::upper_bound(
        extents_.begin(), extents_.end(), lba, [](uint32_t v, const Extent& x) { return v < x.lba; });
    if (e == extents_.begin())
        return false;
    --e;
    // Past that extent's end, which is the lead-out, or inside a session gap (-2), there is no
    // sector; a PREGAP gap (-1) returns the zeros left by the memset.
    if (lba >= e->lba + e->count || e->file == -2)
        return false;
    if (e->file == -1)
        return true;
    const File& file = files_[static_cast<size_t>(e->file)];
    const auto at = static_cast<off_t>((e->fileSector + (lba - e->lba)) * kSector);
    const bool ok = ::pread(file.fd, out, kSector, at) == static_cast<ssize_t>(kSector);
    // MOTOROLA audio is swapped pair by pair into little-endian samples; data sectors are left as
    // they are in the file.
    if (ok && file.bigEndian && isAudio(lba))
        for (uint32_t i = 0; i + 1 < kSector; i += 2)
            std::swap(out[i], out[i + 1]);
    return ok;
}

QPosition Disc::position(uint32_t lba) const
{
    QPosition q;
    const DiscTrack* t = trackAt(lba);
    // Outside any track, at or past the lead-out, Q reports track 0xAA with the last track's
    // control and the distance from the lead-out start.
    if (!t) {
        q.track = 0xAA;
        q.index = 1;
        q.control = tracks_.empty() ? 0 : tracks_.back().control;
        q.relative = lba >= leadout_ ? lba - leadout_ : 0;
        return q;
    }
    q.track = t->number;
    q.control = t->control;
    // In the pregap the relative address counts down to INDEX 01: sector 100 of a track starting
    // at 150 gives index 0 and relative 50.
    if (lba < t->start) {
        q.index = 0;
        q.relative = t->start - lba;
        return q;
    }
    q.index = 1;
    // The index is the number of index starts at or before lba, which assumes the starts ascend.
    for (size_t i = 0; i < t->indexes.size(); ++i)
        if (t->indexes[i] <= lba)
            q.index = static_cast<int>(i) + 1;
    q.relative = lba - t->start;
    return q;
}

void Disc::qSubchannel(uint32_t lba, uint8_t q[12]) const
{
    std::memset(q, 0, 12);
    const QPosition p = position(lba);
    // Absolute time counts from 00:02:00, 150 sectors before LBA 0.
    const uint32_t absolute = lba + 150;
    const DiscTrack* t = trackAt(lba);
    // Real discs carry the catalogue number and the ISRC in some of the frames instead of the position.
    if (!catalog_.empty() && lba % 100 == 50 && catalog_.size() == 13) {
        q[0] = static_cast<uint8_t>(p.control << 4 | 2);
        for (int i = 0; i < 13; ++i) {
            const auto digit = static_cast<uint8_t>(catalog_[static_cast<size_t>(i)] - '0');
            q[1 + i / 2] |= static_cast<uint8_t>(i % 2 ? digit : digit << 4);
        }
        q[9] = bcd(absolute % 75);
    } else if (t && t->audio && !t->isrc.empty() && t->isrc.size() == 12 && lba >= t->start
        && lba % 100 == 25) {
        // Frames with lba % 100 == 25, from INDEX 01 on in an audio track, carry a 12-character
        // ISRC as ADR 3.
        q[0] = static_cast<uint8_t>(p.control << 4 | 3);
        uint64_t bits = 0;
        // The first five characters take six bits each (letters from 0x11, digits as their value),
        // then come two pad bits, seven four-bit digits and four more pad bits. That makes 30 + 2
        // + 28 + 4 = 64 bits, written high byte first into q[1]..q[8].
        for (int i = 0; i < 5; ++i) {
            const char c = t->isrc[static_cast<size_t>(i)];
            const uint64_t code = c >= 'A' && c <= 'Z' ? static_cast<uint64_t>(c - 'A' + 0x11)
                                                       : static_cast<uint64_t>((c - '0') & 0x3F);
            bits = bits << 6 | code;
        }
        bits <<= 2;
        for (int i = 5; i < 12; ++i)
            bits = bits << 4 | static_cast<uint64_t>((t->isrc[static_cast<size_t>(i)] - '0') & 0xF);
        bits <<= 4;
        for (int i = 0; i < 8; ++i)
            q[1 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        q[9] = bcd(absolute % 75);
    } else {
        // Otherwise the frame is ADR 1: track, index and relative time in q[1]..q[5], a zero at
        // q[6], and absolute time in q[7]..q[9], all in BCD.
        q[0] = static_cast<uint8_t>(p.control << 4 | 1);
        q[1] = p.track == 0xAA ? 0xAA : bcd(static_cast<uint32_t>(p.track));
        q[2] = bcd(static_cast<uint32_t>(p.index));
        q[3] = bcd(p.relative / 4500);
        q[4] = bcd(p.relative / 75 % 60);
        q[5] = bcd(p.relative % 75);
        q[7] = bcd(absolute / 4500);
        q[8] = bcd(absolute / 75 % 60);
        q[9] = bcd(absolute % 75);
    }
    // The CRC over the first ten bytes is stored high byte first.
    const uint16_t crc = crc16(q, 10);
    q[10] = static_cast<uint8_t>(crc >> 8);
    q[11] = static_cast<uint8_t>(crc & 0xFF);
}

void Disc::buildCdText(const std::string& title, const std::string& performer, const std::string& songwriter)
{
    cdText_.clear();
    // Only called from load() after the no-tracks check, so front() and back() exist.
    const int first = tracks_.front().number, last = tracks_.back().number;
    struct Kind {
        uint8_t type;
        std::string disc;
        std::string DiscTrack::*field;
    };
    const Kind kinds[] = { { 0x80, title, &DiscTrack::title }, { 0x81, performer, &DiscTrack::performer },
        { 0x82, songwriter, &DiscTrack::songwriter } };
    // Packs per type, indexed by the type's low nibble; the size packs report these counts.
    uint8_t counts[16] = {};
    int seq = 0;
    for (const Kind& kind : kinds) {
        // A type with no disc or track text at all gets no packs.
        bool any = !kind.disc.empty();
        for (const auto& t : tracks_)
            any |= !(t.*kind.field).empty();
        if (!any)
            continue;
        // Each string with its terminator; a pack names the track and position of its first character.
        std::vector<uint8_t> bytes, trackOf, posOf;
        // Appends a string's Latin-1 bytes and its terminating zero, tagging each byte with its
        // track and its character position, capped at 15.
        auto add = [&](int track, const std::string& text) {
            const std::string value = latin1(text);
            for (size_t i = 0; i <= value.size(); ++i) {
                bytes.push_back(i < value.size() ? static_cast<uint8_t>(value[i]) : 0);
                trackOf.push_back(static_cast<uint8_t>(track));
                posOf.push_back(static_cast<uint8_t>(std::min<size_t>(i, 15)));
            }
        };
        add(0, kind.disc);
        for (const auto& t : tracks_)
            add(t.number, t.*kind.field);
        // Cuts the stream into 12-byte payloads without regard to string boundaries. Each header
        // takes the track and position of its first byte and a sequence number that runs on across
        // all types. Example: disc title "AB" and track 1 title "C" give the five bytes A B 0 C 0,
        // which make one pack with track 0, position 0 and seven zero padding bytes.
        for (size_t at = 0; at < bytes.size(); at += 12) {
            uint8_t pack[18] = { kind.type, trackOf[at], static_cast<uint8_t>(seq++), posOf[at] };
            for (size_t i = 0; i < 12 && at + i < bytes.size(); ++i)
                pack[4 + i] = bytes[at + i];
            const uint16_t crc = crc16(pack, 16);
            pack[16] = static_cast<uint8_t>(crc >> 8);
            pack[17] = static_cast<uint8_t>(crc);
            cdText_.insert(cdText_.end(), pack, pack + 18);
            ++counts[kind.type & 0x0F];
        }
    }
    if (cdText_.empty())
        return;
    // Three size packs: character set, tracks, pack counts per type, last sequence number, language.
    counts[0x0F] = 3;
    // The three size packs count themselves under type 0x8F, and lastSeq is the number the third
    // size pack will carry: seq is the first one's, so the third's is seq + 2.
    const auto lastSeq = static_cast<uint8_t>(seq + 2);
    const uint8_t info[3][12] = {
        { 0x00, static_cast<uint8_t>(first), static_cast<uint8_t>(last), 0x00, counts[0], counts[1],
            counts[2], counts[3], counts[4], counts[5], counts[6], counts[7] },
        { counts[8], counts[9], counts[10], counts[11], counts[12], counts[13], counts[14], counts[15],
            lastSeq, 0, 0, 0 },
        { 0, 0, 0, 0, 0x09, 0, 0, 0, 0, 0, 0, 0 },
    };
    for (uint8_t i = 0; i < 3; ++i) {
        // Size pack i carries its own index in the track byte and info[i] as its payload.
        uint8_t pack[18] = { 0x8F, i, static_cast<uint8_t>(seq++), 0 };
        std::memcpy(pack + 4, info[i], 12);
        const uint16_t crc = crc16(pack, 16);
        pack[16] = static_cast<uint8_t>(crc >> 8);
        pack[17] = static_cast<uint8_t>(crc);
        cdText_.insert(cdText_.end(), pack, pack + 18);
    }
}

} // namespace emudrive

// MMC commands as a CD reader answers them; what it does not know gets CHECK CONDITION, ILLEGAL REQUEST.
#include "drive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emudrive {

namespace {

// The sense triples the handlers return, each a sense key, additional sense code and qualifier;
// command() picks between the two not-present forms by the tray's state.
constexpr Sense kNotPresentClosed { 0x02, 0x3A, 0x01 };
constexpr Sense kNotPresentOpen { 0x02, 0x3A, 0x02 };
constexpr Sense kInvalidOpcode { 0x05, 0x20, 0x00 };
constexpr Sense kInvalidField { 0x05, 0x24, 0x00 };
constexpr Sense kRemovalPrevented { 0x05, 0x53, 0x02 };

// A failed command: CHECK CONDITION with the given sense, nothing transferred and no reading
// delay.
CommandResult check(Sense sense)
{
    return { false, sense, 0, 0 };
}

// Copies what fits the allocation length; the answer's own length fields still say the whole.
CommandResult give(const std::vector<uint8_t>& answer, uint8_t* out, size_t length)
{
    // Example: a 36-byte INQUIRY answer with a length of 5 copies 5 bytes and reports 5
    // transferred, which the SG_IO path turns into a residue.
    const size_t n = std::min(answer.size(), length);
    if (n)
        std::memcpy(out, answer.data(), n);
    return { true, {}, n, 0 };
}

// Writes a big-endian 16-bit field at at; bits of x above 16 are dropped, and v must already hold
// at + 2 bytes.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    v[at] = static_cast<uint8_t>(x >> 8);
    v[at + 1] = static_cast<uint8_t>(x);
}

// Four address bytes: in MSF form the 150 sectors of the two-second pregap are added and minutes,
// seconds and frames follow a zero byte in binary; otherwise a big-endian LBA. Example: LBA 4350
// becomes 4500, that is 01:00:00.
void putAddress(uint8_t* p, uint32_t lba, bool msf)
{
    if (msf) {
        const uint32_t a = lba + 150;
        p[0] = 0;
        p[1] = static_cast<uint8_t>(a / 4500);
        p[2] = static_cast<uint8_t>(a / 75 % 60);
        p[3] = static_cast<uint8_t>(a % 75);
    } else {
        p[0] = static_cast<uint8_t>(lba >> 24);
        p[1] = static_cast<uint8_t>(lba >> 16);
        p[2] = static_cast<uint8_t>(lba >> 8);
        p[3] = static_cast<uint8_t>(lba);
    }
}

// Only used for the log line; an opcode not listed prints as UNKNOWN.
const char* opName(uint8_t op)
{
    switch (op) {
    case 0x00:
        return "TEST UNIT READY";
    case 0x03:
        return "REQUEST SENSE";
    case 0x12:
        return "INQUIRY";
    case 0x1B:
        return "START STOP UNIT";
    case 0x1E:
        return "PREVENT ALLOW MEDIUM REMOVAL";
    case 0x25:
        return "READ CAPACITY";
    case 0x28:
        return "READ(10)";
    case 0x42:
        return "READ SUB-CHANNEL";
    case 0x43:
        return "READ TOC";
    case 0x46:
        return "GET CONFIGURATION";
    case 0x4A:
        return "GET EVENT STATUS NOTIFICATION";
    case 0x55:
        return "MODE SELECT(10)";
    case 0x5A:
        return "MODE SENSE(10)";
    case 0xBB:
        return "SET CD SPEED";
    case 0xBE:
        return "READ CD";
    default:
        return "UNKNOWN";
    }
}

} // namespace

CommandResult Drive::command(const uint8_t* cdb, uint8_t* out, size_t length)
{
    // Dispatch has two tiers: the first switch answers commands that work without a medium, even
    // with the tray open; every other opcode must first pass ready(), else it gets the not-present
    // sense for the tray's state.
    const uint8_t op = cdb[0];
    CommandResult r;
    const Sense notReady = desc_.trayOpen ? kNotPresentOpen : kNotPresentClosed;
    // Commands that need no medium.
    switch (op) {
    case 0x12:
        r = inquiry(cdb, out, length);
        break;
    // REQUEST SENSE returns the previous command's sense in fixed format (response code 0x70,
    // additional length 10, so 18 bytes), bounded by both the buffer and the CDB's one-byte
    // allocation length in byte 4.
    case 0x03: {
        std::vector<uint8_t> s(18);
        s[0] = 0x70;
        s[2] = lastSense_.key;
        s[7] = 10;
        s[12] = lastSense_.asc;
        s[13] = lastSense_.ascq;
        r = give(s, out, std::min<size_t>(length, cdb[4]));
        break;
    }
    case 0x00:
        r = ready() ? CommandResult {} : check(notReady);
        break;
    case 0x1B:
        r = startStop(cdb);
        break;
    case 0x1E:
        // Bit 0 of byte 4 sets the lock that startStop() checks before opening the tray and that
        // mode page 2A reports.
        locked_ = cdb[4] & 1;
        r = {};
        break;
    case 0x46:
        r = getConfiguration(cdb, out, length);
        break;
    case 0x4A:
        r = eventStatus(cdb, out, length);
        break;
    case 0x5A:
        r = modeSense(cdb, out, length);
        break;
    // MODE SELECT is accepted without reading its parameter data.
    case 0x55:
        r = {};
        break;
    case 0xBB: {
        // Bytes 2-3 hold the read speed in kB/s. Example: 1764 kB/s gives 1764 * 75 / 176.4 + 0.5,
        // that is 750 sectors a second, which modeSense() converts back for page 2A.
        const uint32_t kbps = static_cast<uint32_t>(cdb[2]) << 8 | cdb[3];
        // 1x is 176.4 kB/s, 75 sectors a second; 0xFFFF asks for the fastest.
        requestedSpeed_ = kbps == 0xFFFF ? 0 : static_cast<uint32_t>(kbps * 75 / 176.4 + 0.5);
        r = {};
        break;
    }
    default:
        if (!ready()) {
            r = check(notReady);
            break;
        }
        switch (op) {
        case 0x43:
            r = readToc(cdb, out, length);
            break;
        case 0x42:
            r = readSubchannel(cdb, out, length);
            break;
        case 0xBE:
            r = readCd(cdb, out, length);
            break;
        // READ CAPACITY answers, in bytes 0-3 of its 8 bytes, the last LBA: one before the
        // lead-out.
        case 0x25: {
            std::vector<uint8_t> cap(8);
            putAddress(cap.data(), disc_->leadout() - 1, false);
            cap[6] = 0x08; // 2048-byte blocks
            r = give(cap, out, length);
            break;
        }
        default:
            r = check(kInvalidOpcode);
        }
    }
    // REQUEST SENSE leaves the stored sense alone, so it can be asked again; every other command
    // replaces it, clearing it on success.
    if (op != 0x03)
        lastSense_ = r.good ? Sense {} : r.sense;
    // Logged only when the description names a log. Reads log the start LBA from bytes 2-5 and the
    // transfer length, 24 bits in bytes 6-8 for READ CD and 16 bits in 7-8 for READ(10); other
    // commands log bytes 1-4, plus key/ASC/ASCQ on failure.
    if (!desc_.log.empty()) {
        char line[160];
        if (op == 0xBE || op == 0x28)
            std::snprintf(line, sizeof line, "%s %u %u%s", opName(op),
                static_cast<unsigned>(cdb[2] << 24 | cdb[3] << 16 | cdb[4] << 8 | cdb[5]),
                static_cast<unsigned>(
                    op == 0xBE ? (cdb[6] << 16 | cdb[7] << 8 | cdb[8]) : (cdb[7] << 8 | cdb[8])),
                r.good ? "" : " CHECK");
        else if (r.good)
            std::snprintf(
                line, sizeof line, "%s %02x %02x %02x %02x", opName(op), cdb[1], cdb[2], cdb[3], cdb[4]);
        else
            std::snprintf(line, sizeof line, "%s %02x %02x %02x %02x CHECK %x/%02x/%02x", opName(op), cdb[1],
                cdb[2], cdb[3], cdb[4], r.sense.key, r.sense.asc, r.sense.ascq);
        log(line);
    }
    return r;
}

CommandResult Drive::inquiry(const uint8_t* cdb, uint8_t* out, size_t length)
{
    // The EVPD bit asks for a vital product data page.
    if (cdb[1] & 1)
        return check(kInvalidField); // no vital product data pages
    // Standard INQUIRY data is 36 bytes, prefilled with spaces so the text fields come out
    // space-padded; an additional length of 31 plus the 5 header bytes makes 36.
    std::vector<uint8_t> a(36, ' ');
    a[0] = 0x05; // CD/DVD device
    a[1] = 0x80; // removable
    a[2] = 0x00;
    a[3] = 0x32;
    a[4] = 31;
    a[5] = a[6] = a[7] = 0;
    // Copies at most size characters to at, cutting longer text and leaving the spaces after
    // shorter text.
    auto field = [&](size_t at, size_t size, const std::string& text) {
        for (size_t i = 0; i < size && i < text.size(); ++i)
            a[at + i] = static_cast<uint8_t>(text[i]);
    };
    field(8, 8, desc_.vendor);
    field(16, 16, desc_.model);
    field(32, 4, desc_.revision);
    // The allocation length is the 16-bit value in bytes 3-4.
    return give(a, out, std::min<size_t>(length, static_cast<size_t>(cdb[3]) << 8 | cdb[4]));
}

CommandResult Drive::readToc(const uint8_t* cdb, uint8_t* out, size_t length)
{
    // The MSF bit selects MSF rather than LBA addresses in the descriptors of formats 0 and 1.
    const bool msf = cdb[1] & 2;
    int format = cdb[2] & 0x0F;
    if (format == 0 && (cdb[9] >> 6))
        format = cdb[9] >> 6; // the older place of the format field
    // The answer is cut to the smaller of the buffer and the allocation length in bytes 7-8.
    const size_t alloc = std::min<size_t>(length, static_cast<size_t>(cdb[7]) << 8 | cdb[8]);
    const auto& tracks = disc_->tracks();
    std::vector<uint8_t> a(4);
    // Format 0: the header's first and last track numbers, one 8-byte descriptor per track
    // numbered from cdb[6] on, then the lead-out as track 0xAA with the last track's control. A
    // start past the last track fails unless it is 0xAA.
    if (format == 0) {
        const int from = cdb[6];
        if (from > tracks.back().number && from != 0xAA)
            return check(kInvalidField);
        a[2] = static_cast<uint8_t>(tracks.front().number);
        a[3] = static_cast<uint8_t>(tracks.back().number);
        auto add = [&](int number, uint8_t control, uint32_t lba) {
            // Descriptor layout: reserved, ADR 1 in the high nibble with the track's control in
            // the low one, track number, reserved, then four address bytes.
            uint8_t d[8] = { 0, static_cast<uint8_t>(0x10 | control), static_cast<uint8_t>(number), 0 };
            putAddress(d + 4, lba, msf);
            a.insert(a.end(), d, d + 8);
        };
        for (const DiscTrack& t : tracks)
            if (t.number >= from)
                add(t.number, t.control, t.start);
        add(0xAA, tracks.back().control, disc_->leadout());
    } else if (format == 1) {
        a[2] = 1;
        a[3] = static_cast<uint8_t>(disc_->sessions());
        const DiscTrack* last = nullptr;
        for (const DiscTrack& t : tracks)
            if (t.session == disc_->sessions() && !last)
                last = &t;
        uint8_t d[8]
            = { 0, static_cast<uint8_t>(0x10 | last->control), static_cast<uint8_t>(last->number), 0 };
        putAddress(d + 4, last->start, msf);
        a.insert(a.end(), d, d + 8);
    } else if (format == 2) {
        // The lead-in's points per session: A0 first track, A1 last, A2 lead-out, then the tracks; MSF in
        // binary.
        a[2] = 1;
        a[3] = static_cast<uint8_t>(disc_->sessions());
        // Each session's lead-out is the disc's lead-out for the last session, else the next
        // session's first track start minus kSessionGap.
        for (int s = 1; s <= disc_->sessions(); ++s) {
            std::vector<const DiscTrack*> in;
            for (const DiscTrack& t : tracks)
                if (t.session == s)
                    in.push_back(&t);
            uint32_t end = disc_->leadout();
            for (const DiscTrack& t : tracks)
                if (t.session == s + 1) {
                    end = t.start - kSessionGap;
                    break;
                }
            // An 11-byte descriptor: session, ADR/control, TNO 0, POINT, four zero bytes, then
            // PMIN, PSEC, PFRAME.
            auto point = [&](uint8_t control, uint8_t p, uint8_t pm, uint8_t ps, uint8_t pf) {
                const uint8_t d[11] = { static_cast<uint8_t>(s), static_cast<uint8_t>(0x10 | control), 0, p,
                    0, 0, 0, 0, pm, ps, pf };
                a.insert(a.end(), d, d + 11);
            };
            auto msfPoint = [&](uint8_t control, uint8_t p, uint32_t lba) {
                const uint32_t x = lba + 150;
                point(control, p, static_cast<uint8_t>(x / 4500), static_cast<uint8_t>(x / 75 % 60),
                    static_cast<uint8_t>(x % 75));
            };
            // The A0 point's PSEC carries the disc type: 0x00 in the first session, 0x20 in later
            // ones.
            const uint8_t discType = s > 1 ? 0x20 : 0x00;
            point(in.front()->control, 0xA0, static_cast<uint8_t>(in.front()->number), discType, 0);
            point(in.back()->control, 0xA1, static_cast<uint8_t>(in.back()->number), 0, 0);
            msfPoint(in.back()->control, 0xA2, end);
            for (const DiscTrack* t : in)
                msfPoint(t->control, static_cast<uint8_t>(t->number), t->start);
        }
    } else if (format == 5) {
        // Format 5 appends the disc's CD-Text as stored; with none, the answer is the 4-byte
        // header with a length of 2.
        const auto& text = disc_->cdText();
        a.insert(a.end(), text.begin(), text.end());
    } else {
        return check(kInvalidField); // PMA and ATIP: a pressed disc has none
    }
    // The data length excludes its own two bytes. Example: a one-track disc in format 0 gives 4 +
    // 8 + 8 = 20 bytes, so 18.
    put16(a, 0, static_cast<uint32_t>(a.size() - 2));
    return give(a, out, alloc);
}

CommandResult Drive::readSubchannel(const uint8_t* cdb, uint8_t* out, size_t length)
{
    const bool msf = cdb[1] & 2;
    // The SubQ bit is byte 2 bit 6; without it only the 4-byte header returns, with a data length
    // of 0, whatever the format.
    const bool subQ = cdb[2] & 0x40;
    const int format = cdb[3];
    const size_t alloc = std::min<size_t>(length, static_cast<size_t>(cdb[7]) << 8 | cdb[8]);
    std::vector<uint8_t> a(4);
    a[1] = 0x15; // no current audio status
    if (subQ) {
        // Current-position data is 12 bytes, MCN and ISRC data 20; byte 0 echoes the format.
        std::vector<uint8_t> d(format == 1 ? 12 : 20);
        d[0] = static_cast<uint8_t>(format);
        if (format == 1) {
            // The position is taken from head_, the last sector read, so it stays where the last
            // read left it.
            const QPosition p = disc_->position(head_);
            d[1] = static_cast<uint8_t>(0x10 | p.control);
            d[2] = static_cast<uint8_t>(p.track);
            d[3] = static_cast<uint8_t>(p.index);
            putAddress(&d[4], head_, msf);
            // Written as an LBA first; in MSF mode it is then rewritten without the 150-sector
            // offset, since time within a track starts at zero. Example: relative 75 gives
            // 00:01:00.
            putAddress(&d[8], p.relative, false);
            if (msf) {
                d[8] = 0;
                d[9] = static_cast<uint8_t>(p.relative / 4500);
                d[10] = static_cast<uint8_t>(p.relative / 75 % 60);
                d[11] = static_cast<uint8_t>(p.relative % 75);
            }
        } else if (format == 2) {
            const std::string& mcn = disc_->catalog();
            // The MCN, with its valid bit set, is given only when exactly 13 characters; otherwise
            // bytes 4-19 stay zero.
            if (mcn.size() == 13) {
                d[4] = 0x80;
                std::memcpy(&d[5], mcn.data(), 13);
            }
        } else if (format == 3) {
            // The track comes from byte 6; an unknown one fails, and an ISRC is given only for an
            // audio track with exactly 12 characters.
            const DiscTrack* t = disc_->track(cdb[6]);
            if (!t)
                return check(kInvalidField);
            d[1] = static_cast<uint8_t>(0x10 | t->control);
            d[2] = static_cast<uint8_t>(t->number);
            if (t->audio && t->isrc.size() == 12) {
                d[4] = 0x80;
                std::memcpy(&d[5], t->isrc.data(), 12);
            }
        } else {
            return check(kInvalidField);
        }
        a.insert(a.end(), d.begin(), d.end());
    }
    // The sub-channel header keeps its data length in bytes 2-3, excluding the 4 header bytes.
    put16(a, 2, static_cast<uint32_t>(a.size() - 4));
    return give(a, out, alloc);
}

CommandResult Drive::modeSense(const uint8_t* cdb, uint8_t* out, size_t length)
{
    // The page code is the low 6 bits of byte 2; the page-control bits above are masked off, so
    // every request gets the same values.
    const int page = cdb[2] & 0x3F;
    const size_t alloc = std::min<size_t>(length, static_cast<size_t>(cdb[7]) << 8 | cdb[8]);
    std::vector<uint8_t> a(8); // header, no block descriptors
    auto addPage = [&](std::vector<uint8_t> p) { a.insert(a.end(), p.begin(), p.end()); };
    const bool all = page == 0x3F;
    if (all || page == 0x01) // read error recovery: a few retries
        addPage({ 0x01, 0x0A, 0x00, 0x05, 0, 0, 0, 0, 0x05, 0, 0, 0 });
    if (all || page == 0x0E) // audio control: both channels at full volume
        addPage({ 0x0E, 0x0E, 0x04, 0, 0, 0, 0, 0, 0x01, 0xFF, 0x02, 0xFF, 0, 0, 0, 0 });
    if (all || page == 0x2A) {
        // The maximum is 40 * 176 = 7040 kB/s. A requested speed converts back at 176 kB per 75
        // sectors, 750 sectors a second giving 1760, capped at the maximum; 0 reports the maximum.
        const uint32_t maxKbps = 40 * 176;
        const uint32_t speed
            = requestedSpeed_ ? std::min<uint32_t>(requestedSpeed_ * 176 / 75, maxKbps) : maxKbps;
        std::vector<uint8_t> p(28);
        p[0] = 0x2A;
        p[1] = 26;
        p[2] = 0x03; // reads CD-R and CD-RW
        p[4] = 0x71; // audio play, mode 2 form 1 and 2, multi-session
        // CD-DA commands, accurate stream, R-W, C2 pointers (when the drive has them), ISRC, UPC
        p[5] = static_cast<uint8_t>(0x01 | 0x02 | 0x04 | (desc_.c2 ? 0x10 : 0) | 0x20 | 0x40);
        p[6] = static_cast<uint8_t>(0x29 | (locked_ ? 0x02 : 0)); // tray, eject, lock
        // Page 2A holds the maximum speed in bytes 8-9, the buffer size in 12-13 and the current
        // speed in 14-15, all big-endian.
        p[8] = static_cast<uint8_t>(maxKbps >> 8);
        p[9] = static_cast<uint8_t>(maxKbps);
        p[11] = 0xFF; // volume levels
        // The buffer size a drive reports; the cache of the description, else a small buffer.
        const uint32_t bufferKib = desc_.cacheSectors ? (desc_.cacheSectors * 2352 + 1023) / 1024 : 512;
        p[12] = static_cast<uint8_t>(bufferKib >> 8);
        p[13] = static_cast<uint8_t>(bufferKib);
        p[14] = static_cast<uint8_t>(speed >> 8);
        p[15] = static_cast<uint8_t>(speed);
        addPage(p);
    }
    // A header alone means no requested page is supported.
    if (a.size() == 8)
        return check(kInvalidField);
    put16(a, 0, static_cast<uint32_t>(a.size() - 2));
    return give(a, out, alloc);
}

CommandResult Drive::getConfiguration(const uint8_t* cdb, uint8_t* out, size_t length)
{
    const size_t alloc = std::min<size_t>(length, static_cast<size_t>(cdb[7]) << 8 | cdb[8]);
    // The starting feature is in bytes 2-3; RT in byte 1 bits 0-1: 0 lists every feature from the
    // start, 1 only current ones, 2 only the starting feature.
    const uint32_t start = static_cast<uint32_t>(cdb[2]) << 8 | cdb[3];
    const int rt = cdb[1] & 3;
    std::vector<uint8_t> a(8);
    // Bytes 6-7 name the CD-ROM profile (0x0008) only while a disc is readable, else 0.
    a[7] = ready() ? 0x08 : 0x00; // current profile: CD-ROM
    // Appends a 4-byte feature header and the feature's data when the start and RT let it through;
    // the calls below are in ascending code, the order the list is returned in.
    auto feature = [&](uint16_t code, bool current, std::vector<uint8_t> data) {
        if (code < start || (rt == 2 && code != start) || (rt == 1 && !current))
            return;
        const uint8_t h[4] = { static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code),
            static_cast<uint8_t>(0x03 | (current ? 1 : 0)), static_cast<uint8_t>(data.size()) };
        a.insert(a.end(), h, h + 4);
        a.insert(a.end(), data.begin(), data.end());
    };
    feature(0x0000, true, { 0x00, 0x08, static_cast<uint8_t>(ready() ? 1 : 0), 0 }); // profile list: CD-ROM
    feature(0x0001, true, { 0, 0, 0, 2, 0, 0, 0, 0 }); // core: ATAPI
    feature(0x0003, true, { 0x29, 0, 0, 0 }); // removable medium: tray, eject, lock
    // The CD read feature is current only with a readable disc; its first data byte differs by
    // whether the description gives C2.
    feature(
        0x001E, ready(), { static_cast<uint8_t>(desc_.c2 ? 0x03 : 0x01), 0, 0, 0 }); // CD read (C2, CD-Text)
    // The data length in bytes 0-3 excludes its own 4 bytes.
    const uint32_t size = static_cast<uint32_t>(a.size() - 4);
    a[0] = static_cast<uint8_t>(size >> 24);
    a[1] = static_cast<uint8_t>(size >> 16);
    a[2] = static_cast<uint8_t>(size >> 8);
    a[3] = static_cast<uint8_t>(size);
    return give(a, out, alloc);
}

CommandResult Drive::eventStatus(const uint8_t* cdb, uint8_t* out, size_t length)
{
    // Byte 1 bit 0 asks for polled operation.
    if (!(cdb[1] & 1))
        return check(kInvalidField); // only polled operation
    const size_t alloc = std::min<size_t>(length, static_cast<size_t>(cdb[7]) << 8 | cdb[8]);
    std::vector<uint8_t> a(4);
    a[3] = 0x10; // supports the media class
    // Byte 4 bit 4 requests the media class; the answer is class 4 with the pending event code and
    // a status byte: bit 0 tray open, bit 1 ready.
    if (cdb[4] & 0x10) {
        a[2] = 0x04;
        const uint8_t status = static_cast<uint8_t>((desc_.trayOpen ? 1 : 0) | (ready() ? 2 : 0));
        const uint8_t e[4] = { static_cast<uint8_t>(mediaEvent_), status, 0, 0 };
        a.insert(a.end(), e, e + 4);
        // Reading the event clears it, so each media change is reported once and later polls get
        // event code 0.
        mediaEvent_ = 0;
    } else {
        a[2] = 0x80; // no event of the requested classes
    }
    // The length excludes its own two bytes: 6 with the media event, 2 without.
    put16(a, 0, static_cast<uint32_t>(a.size() - 2));
    return give(a, out, alloc);
}

CommandResult Drive::startStop(const uint8_t* cdb)
{
    // LoEj is byte 4 bit 1, Start bit 0; without LoEj the command only concerns spinning, which is
    // accepted and ignored.
    const bool loadEject = cdb[4] & 2, start = cdb[4] & 1;
    if (!loadEject)
        return {};
    // LoEj with Start clear opens the tray, refused while the removal lock is set; with Start set
    // it closes. setState keeps the tray state in the description.
    if (!start) {
        if (locked_)
            return check(kRemovalPrevented);
        setState("tray", "open");
    } else {
        setState("tray", "closed");
    }
    return {};
}

} // namespace emudrive

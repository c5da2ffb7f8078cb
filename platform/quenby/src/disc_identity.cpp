/*
 * Works out a disc's freedb id. identifyDisc reads the table of contents through the CD reader
 * component. identityFromToc checks it and turns LBAs into frame offsets with the lead-in added.
 * freedbId folds those offsets into the 32-bit id, at 75 frames per second.
 */
#include "disc_identity.h"

#include "tavik.h"

#include <cstdio>
#include <memory>

namespace quenby {

namespace {

constexpr uint32_t kLeadIn = 150;

// Sums decimal digits, for example 200 gives 2.
unsigned digitSum(uint32_t n)
{
    unsigned sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct DriveCloser {
    void operator()(I_TAVIKROM* drive) const
    {
        drive->CloseCDROM();
        TVK_DeleteInstance(drive);
    }
};

} // namespace

std::string DiscIdentity::idText() const
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

uint32_t freedbId(const std::vector<uint32_t>& offsets, uint32_t leadout)
{
    if (offsets.empty())
        return 0;
    unsigned n = 0;
    for (const uint32_t offset : offsets)
        n += digitSum(offset / 75);
    // For example, offsets 150 and 15000 with lead-out 30000: n = digitSum(2) + digitSum(200) = 4,
    // and playing = 400 - 2 = 398 (0x18E). The id is 0x04018E02.
    const uint32_t playing = leadout / 75 - offsets.front() / 75;
    return (n % 0xFF) << 24 | playing << 8 | static_cast<uint32_t>(offsets.size());
}

std::optional<DiscIdentity> identityFromToc(const uint8_t* toc, size_t size, std::string& error)
{
    if (!toc || size < 4) {
        error = "table of contents too short";
        return std::nullopt;
    }
    const unsigned first = toc[2];
    const unsigned last = toc[3];
    // toc[2] and toc[3] are the first and last track numbers of the MMC header.
    if (first < 1 || last > 99 || first > last) {
        error = "no tracks in the table of contents";
        return std::nullopt;
    }
    const size_t count = last - first + 1;
    // Each of count tracks plus the lead-out has an 8-byte descriptor after the 4-byte header, so
    // tracks 1 to 3 need 36 bytes.
    if (4 + 8 * (count + 1) > size) {
        error = "table of contents cut short";
        return std::nullopt;
    }
    DiscIdentity disc;
    for (size_t i = 0; i <= count; ++i) {
        const uint8_t* d = toc + 4 + 8 * i;
        // Descriptors must run in track order, and the last one must be the lead-out, numbered
        // 0xAA.
        const unsigned expected = i < count ? first + static_cast<unsigned>(i) : 0xAA;
        if (d[2] != expected) {
            error = "table of contents out of order";
            return std::nullopt;
        }
        const uint32_t lba = bigEndian32(d + 4);
        // Each offset, the lead-out included, must be strictly greater than the one before.
        if (lba > 450000 || (i > 0 && lba + kLeadIn <= disc.offsets.back())) {
            error = "track addresses out of order";
            return std::nullopt;
        }
        if (i < count)
            disc.offsets.push_back(lba + kLeadIn);
        else
            disc.leadout = lba + kLeadIn;
    }
    disc.id = freedbId(disc.offsets, disc.leadout);
    return disc;
}

std::optional<DiscIdentity> identifyDisc(char drive, std::string& error)
{
    I_TAVIKROM* raw = nullptr;
    if (!TVK_CreateInstance(&raw) || !raw) {
        error = "the CD reader component did not start";
        return std::nullopt;
    }
    // Init failed, so the instance is deleted without CloseCDROM.
    if (!raw->Init()) {
        TVK_DeleteInstance(raw);
        error = "the CD reader component did not start";
        return std::nullopt;
    }
    // From here on, every return closes the drive and deletes the instance through DriveCloser.
    std::unique_ptr<I_TAVIKROM, DriveCloser> rom(raw);
    if (!rom->OpenCDROM(static_cast<unsigned char>(drive))) {
        error = std::string("no drive ") + drive;
        return std::nullopt;
    }
    uint8_t toc[TVK_TOC_SIZE] = {};
    if (!rom->ReadTOC(toc, sizeof toc, 0)) {
        error = std::string("no disc in drive ") + drive;
        return std::nullopt;
    }
    return identityFromToc(toc, sizeof toc, error);
}

} // namespace quenby

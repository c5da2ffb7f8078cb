#include "image_plan.h"

#include "image_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik::image {

namespace {

std::string resolve(const std::string& folder, const std::string& name)
{
    std::filesystem::path p(name);
    if (p.is_relative())
        p = std::filesystem::path(folder) / p;
    return p.lexically_normal().string();
}

// Reads size bytes at offset; false when the file has fewer.
bool readAt(int fd, uint64_t offset, uint8_t* out, size_t size)
{
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return false;
    return ::read(fd, out, size) == static_cast<ssize_t>(size);
}

// A FLAC stream opens with "fLaC", possibly after an ID3v2 tag that some taggers put in front.
// Leaves the file at its start, where the decoders expect it.
bool isFlac(int fd)
{
    uint8_t head[10] = {};
    uint8_t magic[4] = {};
    bool flac = false;
    if (readAt(fd, 0, head, sizeof head)) {
        uint64_t at = 0;
        if (std::memcmp(head, "ID3", 3) == 0)
            at = 10
                + (uint64_t { head[6] & 0x7Fu } << 21 | uint64_t { head[7] & 0x7Fu } << 14
                    | uint64_t { head[8] & 0x7Fu } << 7 | (head[9] & 0x7Fu));
        flac = readAt(fd, at, magic, sizeof magic) && std::memcmp(magic, "fLaC", 4) == 0;
    }
    ::lseek(fd, 0, SEEK_SET);
    return flac;
}

} // namespace

int ImagePlan::openBin(
    const std::string& sheetFolder, const std::string& name, std::string& error, FileKind kind)
{
    if (name.empty()) {
        error = "a FILE entry names no file";
        return -1;
    }
    std::string path = resolve(sheetFolder, name);
    std::error_code ec; // a hostile name (too long, unreadable folder) must not throw
    if (!std::filesystem::exists(path, ec)) {
        // Sheets written on Windows separate folders with backslashes, and often name the bin by the
        // absolute path it had there ("C:\Rips\disc.bin"): then the bin beside the sheet is meant.
        std::string slashed = name;
        for (char& c : slashed)
            if (c == '\\')
                c = '/';
        const std::string base = std::filesystem::path(slashed).filename().string();
        for (const std::string& candidate : { resolve(sheetFolder, slashed), resolve(sheetFolder, base) })
            if (!base.empty() && std::filesystem::exists(candidate, ec)) {
                path = candidate;
                break;
            }
    }
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].path == path) {
            if (files[i].file->decoded() != (kind != FileKind::Raw)) {
                error = "\"" + name + "\" is named both as raw data and as an audio file";
                return -1;
            }
            return static_cast<int>(i);
        }

    // Non-blocking, so a FIFO named as a bin cannot hang the open; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        std::error_code ignored;
        // Windows refuses to open a folder at all: name what it is rather than the refusal.
        if (std::filesystem::is_directory(path, ignored))
            error = "bin file \"" + name + "\" is not a regular file";
        else
            error = "cannot open bin file \"" + name + "\": " + std::strerror(openError);
        return -1;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "bin file \"" + name + "\" is not a regular file";
        return -1;
    }
    std::unique_ptr<ImageFile> file;
    if (kind == FileKind::Raw) {
        if (static_cast<uint64_t>(st.st_size) > kMaxBinBytes) {
            ::close(fd);
            error = "bin file \"" + name + "\" is larger than any CD";
            return -1;
        }
        file = openRawFile(fd, static_cast<uint64_t>(st.st_size), name, error);
    } else if (kind == FileKind::Audio && isFlac(fd)) {
        file = openFlacFile(fd, name, error);
    } else {
        file = openWaveFile(fd, name, error);
    }
    if (!file)
        return -1;
    if (file->size() > kMaxBinBytes) {
        error = "\"" + name + "\" holds more audio than any CD";
        return -1;
    }
    const uint64_t size = file->size();
    files.push_back(BinFile { path, std::move(file), size });
    return static_cast<int>(files.size() - 1);
}

bool ImagePlan::decoded() const
{
    return std::any_of(files.begin(), files.end(), [](const BinFile& f) { return f.file->decoded(); });
}

void ImagePlan::addZeros(uint32_t count)
{
    if (count == 0)
        return;
    if (!extents.empty() && extents.back().file < 0) {
        extents.back().count += count;
        return;
    }
    extents.push_back(Extent { end(), count, -1, 0, false });
}

void ImagePlan::addData(int file, uint64_t offset, uint32_t count, bool swap)
{
    if (count == 0)
        return;
    extents.push_back(Extent { end(), count, file, offset, swap });
}

void ImagePlan::insertZeros(uint32_t lba, uint32_t count)
{
    if (count == 0)
        return;
    for (size_t i = 0; i < extents.size(); ++i) {
        Extent& e = extents[i];
        if (e.lba < lba && e.lba + e.count > lba) {
            // Split the extent that straddles the point; its second half moves.
            Extent tail = e;
            const uint32_t head = lba - e.lba;
            e.count = head;
            tail.lba = lba;
            tail.count -= head;
            if (tail.file >= 0)
                tail.offset += uint64_t { head } * kSectorBytes;
            extents.insert(extents.begin() + static_cast<long>(i) + 1, tail);
        }
    }
    size_t at = 0;
    while (at < extents.size() && extents[at].lba < lba)
        ++at;
    for (size_t i = at; i < extents.size(); ++i)
        extents[i].lba += count;
    extents.insert(extents.begin() + static_cast<long>(at), Extent { lba, count, -1, 0, false });
    for (TocTrack& t : layout.tracks) {
        if (t.lba >= lba)
            t.lba += count;
        if (t.index0 && *t.index0 >= lba)
            *t.index0 += count;
    }
    if (layout.leadout >= lba)
        layout.leadout += count;
}

bool ImagePlan::readStored(uint32_t lba, uint8_t* out)
{
    for (const Extent& e : extents)
        if (lba >= e.lba && lba < e.lba + e.count) {
            if (e.file < 0)
                return false;
            return files[static_cast<size_t>(e.file)].file->read(
                e.offset + uint64_t { lba - e.lba } * kSectorBytes, kSectorBytes, out);
        }
    return false;
}

namespace {

uint32_t fromBcd(uint8_t b)
{
    return (b >> 4) * 10u + (b & 0x0F);
}

// The address in a raw data sector's header (after the 12 sync bytes), when the sector has one.
std::optional<uint32_t> headerAddress(const uint8_t* sector)
{
    static const uint8_t sync[12] = { 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0 };
    if (std::memcmp(sector, sync, sizeof sync) != 0)
        return std::nullopt;
    for (int i = 12; i < 15; ++i)
        if ((sector[i] >> 4) > 9 || (sector[i] & 0x0F) > 9)
            return std::nullopt;
    const uint32_t m = fromBcd(sector[12]), s = fromBcd(sector[13]), f = fromBcd(sector[14]);
    if (s > 59 || f > 74)
        return std::nullopt;
    const uint32_t absolute = (m * 60 + s) * 75 + f;
    if (absolute < 150)
        return std::nullopt;
    return absolute - 150;
}

} // namespace

void placeSecondSession(ImagePlan& plan, bool cooked)
{
    auto& tracks = plan.layout.tracks;
    if (tracks.size() < 2 || !tracks.back().data || tracks[tracks.size() - 2].data)
        return;
    const TocTrack& data = tracks.back();
    const uint32_t audioEnd = data.index0.value_or(data.lba);
    uint32_t target = audioEnd + kSessionGap;
    if (!cooked) {
        uint8_t sector[kSectorBytes];
        const auto address = plan.readStored(data.lba, sector) ? headerAddress(sector) : std::nullopt;
        if (!address)
            return; // nothing tells where it starts: as the sheet lays it out
        target = *address;
    }
    if (target > data.lba && target - data.lba <= kSessionGap)
        plan.insertZeros(audioEnd, target - data.lba);
}

uint64_t wholeSectors(const BinFile& file)
{
    const uint64_t tail = file.size % kSectorBytes;
    if (tail != 0)
        std::fprintf(stderr,
            "Tavik_DLL: %s: size is not a multiple of %u bytes, ignoring the last %llu bytes\n",
            file.path.c_str(), kSectorBytes, static_cast<unsigned long long>(tail));
    return file.size / kSectorBytes;
}

} // namespace tavik::image

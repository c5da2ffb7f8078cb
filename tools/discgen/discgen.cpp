// Layout of generated images, their expected contents and the bins on disk.
#include "discgen.h"

#include "audio_sink.h"
#include "file_writer.h"
#include "sector_content.h"
#include "sheets.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace discgen {

namespace {

// 100 minutes at 75 sectors a second: 450000 sectors.
constexpr uint32_t kMaxSectors = 100 * 60 * 75; // nothing longer fits on a CD

// k counts from the track's first held sector, pregap included. Silence is tested before the
// pregap, so a silent track's pregap is zeros too. Tone and hashed audio get k shifted to count
// from INDEX 01: with a pregap of 150, k = 150 is audio sector 0.
void trackSector(const Image& image, size_t t, uint32_t k, uint32_t lba, uint8_t* out)
{
    const TrackSpec& spec = image.tracks[t];
    const int number = static_cast<int>(t + 1);
    if (spec.kind != Kind::Audio)
        dataSector(spec.kind, number, lba, out);
    else if (spec.sound == Sound::Silence)
        std::memset(out, 0, kSectorSize);
    else if (k < spec.pregap)
        pregapSector(number, k, out);
    else if (spec.sound == Sound::Tone)
        toneSector(number, k - spec.pregap, out);
    else
        audioSector(number, k - spec.pregap, out);
}

} // namespace

// At 75 frames a second, 4517 sectors give "01:00:17".
std::string msf(uint32_t sectors)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", sectors / (75 * 60), sectors / 75 % 60, sectors % 75);
    return text;
}

// Each track's gap and pregap come before its INDEX 01. For tracks {sectors 1000} and {pregap 150,
// sectors 500}, trackStart is 0 and 1150, and the leadout is 1650. The sum is kept in 64 bits and
// checked after each track, so the narrowing casts never truncate.
Image planImage(const std::vector<TrackSpec>& tracks, const Options& options)
{
    if (tracks.empty() || tracks.size() > 99)
        throw std::runtime_error("an image needs 1 to 99 tracks");
    Image image;
    image.tracks = tracks;
    image.options = options;
    uint64_t lba = 0;
    for (const auto& t : tracks) {
        if (t.sectors == 0)
            throw std::runtime_error("a track needs at least one sector");
        lba += uint64_t { t.gap } + t.pregap;
        image.trackStart.push_back(static_cast<uint32_t>(lba));
        lba += t.sectors;
        if (lba > kMaxSectors)
            throw std::runtime_error("the image is longer than a CD");
    }
    image.leadout = static_cast<uint32_t>(lba);
    return image;
}

Image writeImage(const std::string& dir, const std::string& name, const std::vector<TrackSpec>& tracks,
    const Options& options)
{
    Image image = planImage(tracks, options);
    if (options.container != Container::Bin) {
        for (const auto& t : tracks)
            if (t.kind != Kind::Audio)
                throw std::runtime_error("WAVE and FLAC files hold audio tracks only");
        if (options.motorola)
            throw std::runtime_error("WAVE and FLAC files are never big-endian");
    }
    if (options.toc && (options.container == Container::Flac || options.pregapInPreviousFile))
        throw std::runtime_error("a .toc names neither FLAC files nor pregaps in the previous file");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto folder = std::filesystem::absolute(dir, ec);
    if (ec || !std::filesystem::is_directory(folder))
        throw std::runtime_error("cannot create folder " + dir);
    // Without multiFile only track 1 names a file, and the whole disc goes into that one file.
    for (size_t t = 0; t < tracks.size(); ++t)
        if (t == 0 || options.multiFile)
            image.bins.push_back((folder / binName(name, static_cast<int>(t + 1), options)).string());

    // Which file holds sector k (counted from the track's first held sector) of track t.
    const bool previous = options.multiFile && options.pregapInPreviousFile;
    // With pregapInPreviousFile, track 2's INDEX 00 sectors (k < pregap) go to track 1's file.
    auto fileOf = [&](size_t t, uint32_t k) -> size_t {
        if (!options.multiFile)
            return 0;
        return previous && t > 0 && k < tracks[t].pregap ? t - 1 : t;
    };
    // Sizes are summed before any writing, because openSink needs each file's byte count for the
    // WAVE and FLAC headers. A track without a pregap adds 0 to fileOf(t, 0).
    std::vector<uint64_t> fileBytes(image.bins.size());
    for (size_t t = 0; t < tracks.size(); ++t) {
        fileBytes[fileOf(t, 0)] += uint64_t { tracks[t].pregap } * kSectorSize;
        fileBytes[fileOf(t, tracks[t].pregap)] += uint64_t { tracks[t].sectors } * kSectorSize;
    }

    std::vector<uint8_t> buffer;
    std::unique_ptr<SectorSink> out;
    // bins.size() is never a file index, so the first sector always opens a sink.
    size_t current = image.bins.size();
    auto flush = [&] {
        if (out)
            out->write(buffer.data(), buffer.size());
        buffer.clear();
    };
    uint32_t lba = 0;
    for (size_t t = 0; t < tracks.size(); ++t) {
        lba += tracks[t].gap;
        const uint32_t held = tracks[t].pregap + tracks[t].sectors;
        for (uint32_t k = 0; k < held; ++k, ++lba) {
            // The buffered sectors belong to the old file, so they are flushed and that sink
            // closed before the next opens.
            if (const size_t f = fileOf(t, k); f != current) {
                flush();
                if (out)
                    out->close();
                out = openSink(image.bins[f], options.container, fileBytes[f]);
                current = f;
            }
            buffer.resize(buffer.size() + kSectorSize);
            uint8_t* sector = buffer.data() + buffer.size() - kSectorSize;
            trackSector(image, t, k, lba, sector);
            if (options.motorola && tracks[t].kind == Kind::Audio)
                swapBytes(sector, kSectorSize);
            // Writing in 256-sector batches (602112 bytes) limits how much memory the buffer
            // holds.
            if (buffer.size() >= 256 * kSectorSize)
                flush();
        }
    }
    flush();
    // planImage demands at least one sector, so a sink was always opened.
    out->close();
    image.cue = (folder / (name + ".cue")).string();
    // The cue sheet is written only after every audio file is closed.
    writeTextFile(image.cue, cueText(image));
    if (options.toc) {
        image.toc = (folder / (name + ".toc")).string();
        writeTextFile(image.toc, tocText(image));
    }
    return image;
}

void expectedSector(const Image& image, uint32_t lba, uint8_t out[kSectorSize])
{
    std::memset(out, 0, kSectorSize);
    // The cursor walks the same gap, pregap and sectors layout as writeImage. An LBA inside an
    // unheld gap, or past the leadout, leaves the zeros.
    uint64_t cursor = 0;
    for (size_t t = 0; t < image.tracks.size(); ++t) {
        cursor += image.tracks[t].gap;
        if (lba < cursor)
            return; // an unheld gap
        const uint64_t held = image.tracks[t].pregap + image.tracks[t].sectors;
        if (lba < cursor + held) {
            trackSector(image, t, static_cast<uint32_t>(lba - cursor), lba, out);
            return;
        }
        cursor += held;
    }
}

uint32_t freedbDiscId(const std::vector<uint32_t>& trackStarts, uint32_t leadout)
{
    if (trackStarts.empty())
        return 0;
    // Adds the decimal digits of each start's seconds, counting the 150-sector offset.
    uint32_t n = 0;
    for (uint32_t start : trackStarts)
        for (uint32_t seconds = (start + 150) / 75; seconds > 0; seconds /= 10)
            n += seconds % 10;
    const uint32_t playing = (leadout + 150) / 75 - (trackStarts.front() + 150) / 75;
    // For one track starting at 0 with leadout 4350: digit sum 2 (150 / 75), playing time 60 - 2 =
    // 58 seconds, id 0x02003A01.
    return (n % 255) << 24 | playing << 8 | static_cast<uint32_t>(trackStarts.size());
}

} // namespace discgen

// Images whose audio lives in WAVE and FLAC files, and .toc sheets naming WAVE files or raw audio at a
// byte offset: the same disc, byte for byte, whatever the files; damage is reported, never read as good.
#include "image_fixture.h"
#include "test_support.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

using discgen::Container;
using discgen::Kind;
using discgen::TrackSpec;
using testsupport::ScopedTempDir;
using testsupport::writeFile;

constexpr uint32_t kSector = discgen::kSectorSize;

// INDEX 00 sectors in the data and a PREGAP that is not: positions must come out sample-exact.
const std::vector<TrackSpec> kDisc
    = { { Kind::Audio, 300 }, { Kind::Audio, 250, 40 }, { Kind::Audio, 180, 33, 20 }, { Kind::Audio, 120 } };

struct Layout {
    const char* name;
    Container container;
    bool multiFile;
    bool previous; // INDEX 00 at the end of the previous track's file
    bool toc; // read through the .toc instead of the cue
};

class AudioFileLayouts : public ::testing::TestWithParam<Layout> { };

TEST_P(AudioFileLayouts, GiveTheSameDiscAsTheBin)
{
    const Layout& l = GetParam();
    ScopedTempDir dir;
    discgen::Options o;
    o.container = l.container;
    o.multiFile = l.multiFile;
    o.pregapInPreviousFile = l.previous;
    o.toc = l.toc;
    const auto image = discgen::writeImage(dir.path().string(), "disc", kDisc, o);
    auto source = imagetest::open(l.toc ? image.toc : image.cue);
    ASSERT_TRUE(source);
    imagetest::expectLayout(image, source->layout());
    EXPECT_EQ(-1, imagetest::firstMismatch(*source, image));
    EXPECT_EQ(l.container != Container::Bin, source->decodedAudio());
}

INSTANTIATE_TEST_SUITE_P(All, AudioFileLayouts,
    ::testing::Values(Layout { "bin", Container::Bin, false, false, false },
        Layout { "one_wave", Container::Wave, false, false, false },
        Layout { "one_flac", Container::Flac, false, false, false },
        Layout { "flac_per_track", Container::Flac, true, true, false },
        Layout { "wave_per_track", Container::Wave, true, false, false },
        Layout { "toc_wave", Container::Wave, false, false, true },
        Layout { "toc_wave_per_track", Container::Wave, true, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The FLAC keyword reads it as WAVE does, and a tag some taggers put in front changes nothing.
TEST(AudioFiles, FlacKeywordAndAnId3TagInFront)
{
    ScopedTempDir dir;
    discgen::Options o;
    o.container = Container::Flac;
    const auto image = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 100 } }, o);
    writeFile(image.cue, "FILE \"disc.flac\" FLAC\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    auto source = imagetest::open(image.cue);
    ASSERT_TRUE(source);
    EXPECT_EQ(-1, imagetest::firstMismatch(*source, image));

    const auto flac = testsupport::readFile(image.bins[0]);
    writeFile(image.bins[0],
        std::string("ID3\x03\0\0\0\0\0\x14", 10) + std::string(20, '\0')
            + std::string(flac.begin(), flac.end()));
    source = imagetest::open(image.cue);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->decodedAudio());
    EXPECT_EQ(-1, imagetest::firstMismatch(*source, image));
}

TEST(AudioFiles, JumpsAnywhereInAFlacReadTheRightSamples)
{
    ScopedTempDir dir;
    discgen::Options o;
    o.container = Container::Flac;
    const auto image = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 3000 } }, o);
    auto source = imagetest::open(image.cue);
    ASSERT_TRUE(source);
    std::mt19937 random(19);
    std::vector<uint8_t> got(3 * kSector), want(kSector);
    for (int i = 0; i < 60; ++i) {
        const uint32_t lba = random() % (image.leadout - 3);
        ASSERT_TRUE(source->readSectors(lba, 3, got.data())) << lba;
        for (uint32_t k = 0; k < 3; ++k) {
            discgen::expectedSector(image, lba + k, want.data());
            ASSERT_EQ(0, std::memcmp(want.data(), got.data() + k * kSector, kSector)) << "LBA " << lba + k;
        }
    }
}

// A byte changed in the middle of the stream: the frame holding it fails its CRC (or loses sync).
TEST(AudioFiles, DamagedFlacFrameIsUnreadableNotSilence)
{
    ScopedTempDir dir;
    discgen::Options o;
    o.container = Container::Flac;
    const auto image = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 600 } }, o);
    auto bytes = testsupport::readFile(image.bins[0]);
    bytes[bytes.size() / 2] ^= 0x5A;
    writeFile(image.bins[0], std::string(bytes.begin(), bytes.end()));

    auto source = imagetest::open(image.cue);
    ASSERT_TRUE(source);
    // A whole-disc read fails; sector by sector, the damaged ones are zeros and the rest are right.
    std::vector<uint8_t> all(image.leadout * kSector);
    EXPECT_FALSE(source->readSectors(0, image.leadout, all.data()));
    std::vector<uint8_t> one(kSector), want(kSector), zeros(kSector, 0);
    uint32_t bad = 0;
    for (uint32_t lba = 0; lba < image.leadout; ++lba) {
        const bool ok = source->readSectors(lba, 1, one.data());
        EXPECT_EQ(0, std::memcmp(one.data(), all.data() + lba * kSector, kSector)) << lba;
        discgen::expectedSector(image, lba, want.data());
        if (ok) {
            EXPECT_EQ(0, std::memcmp(want.data(), one.data(), kSector)) << "LBA " << lba << " read as good";
        } else {
            EXPECT_EQ(0, std::memcmp(zeros.data(), one.data(), kSector)) << lba;
            ++bad;
        }
    }
    EXPECT_GT(bad, 0u);
    EXPECT_LT(bad, 40u); // a frame or two, not the rest of the file
}

// Little-endian WAVE bytes around a data chunk.
std::string waveFile(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
    const std::string& before = "", const std::string& after = "")
{
    auto u32 = [](uint32_t v) { return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) }; };
    auto u16 = [](uint16_t v) { return std::string { char(v), char(v >> 8) }; };
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    std::string body = "WAVEfmt " + u32(16) + u16(1) + u16(channels) + u32(rate) + u32(rate * align)
        + u16(align) + u16(bits) + before + "data" + u32(static_cast<uint32_t>(data.size())) + data + after;
    return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

std::string sectorsOf(uint32_t count, bool bigEndian)
{
    std::string out;
    uint8_t s[kSector];
    for (uint32_t k = 0; k < count; ++k) {
        discgen::audioSector(1, k, s);
        if (bigEndian)
            for (size_t i = 0; i < kSector; i += 2)
                std::swap(s[i], s[i + 1]);
        out.append(reinterpret_cast<const char*>(s), kSector);
    }
    return out;
}

void expectTrackOneAudio(tavik::DiscSource& source, uint32_t sectors)
{
    ASSERT_EQ(sectors, source.layout().leadout);
    std::vector<uint8_t> got(sectors * kSector);
    ASSERT_TRUE(source.readSectors(0, sectors, got.data()));
    EXPECT_EQ(sectorsOf(sectors, false), std::string(got.begin(), got.end()));
}

struct TocCase {
    const char* name;
    std::string fileLine;
};

class TocAudioData : public ::testing::TestWithParam<TocCase> { };

// Raw big-endian audio after a 200-byte header, followed by bytes that are not the track's.
TEST_P(TocAudioData, DatafileInAnAudioTrackIsAudioAtAByteOffset)
{
    ScopedTempDir dir;
    writeFile((dir.path() / "x.bin").string(),
        std::string(200, 'h') + sectorsOf(25, true) + std::string(5000, 't'));
    const auto toc = (dir.path() / "d.toc").string();
    writeFile(toc, "CD_DA\nTRACK AUDIO\n" + GetParam().fileLine + "\n");
    auto source = imagetest::open(toc);
    ASSERT_TRUE(source);
    expectTrackOneAudio(*source, 25);
}

INSTANTIATE_TEST_SUITE_P(All, TocAudioData,
    ::testing::Values(TocCase { "length_as_time", "DATAFILE \"x.bin\" #200 00:00:25" },
        TocCase { "length_in_bytes", "DATAFILE \"x.bin\" #200 58800" },
        TocCase { "file_with_offset", "FILE \"x.bin\" #200 0 00:00:25" }),
    [](const auto& info) { return std::string(info.param.name); });

// The samples are the data chunk's alone: not the header, not a chunk before it or one after it.
TEST(TocWave, FileNamedWavReadsOnlyItsDataChunk)
{
    ScopedTempDir dir;
    writeFile((dir.path() / "x.WAV").string(),
        waveFile(2, 44100, 16, sectorsOf(3, false), "junk" + std::string("\x04\0\0\0abcd", 8),
            "LIST" + std::string("\x30\x09\0\0", 4) + std::string(2352, 'L')));
    const auto toc = (dir.path() / "d.toc").string();
    writeFile(toc, "CD_DA\nTRACK AUDIO\nFILE \"x.WAV\" 0\n");
    auto source = imagetest::open(toc);
    ASSERT_TRUE(source);
    expectTrackOneAudio(*source, 3);
}

// A WAVE file cut short (a copy that stopped): what its header promises but the file lacks stays on the
// disc as unreadable sectors, with a warning; never a shorter last track that reads as complete.
TEST(AudioFiles, WaveCutShortReadsTheMissingPartAsUnreadable)
{
    ScopedTempDir dir;
    std::string wave = waveFile(2, 44100, 16, sectorsOf(10, false));
    wave.resize(wave.size() - 3 * kSector - kSector / 2); // six and a half sectors left
    writeFile((dir.path() / "a.wav").string(), wave);
    const auto cue = (dir.path() / "d.cue").string();
    writeFile(cue, "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    testing::internal::CaptureStderr();
    auto source = imagetest::open(cue);
    const std::string warning = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(source);
    EXPECT_NE(std::string::npos, warning.find("\"a.wav\": the file ends 2058 sample frames before"))
        << warning;
    ASSERT_EQ(10u, source->layout().leadout);
    std::vector<uint8_t> got(10 * kSector, 0xAA);
    ASSERT_TRUE(source->readSectors(0, 6, got.data()));
    EXPECT_EQ(sectorsOf(6, false), std::string(got.begin(), got.begin() + 6 * kSector));
    EXPECT_FALSE(source->readSectors(6, 4, got.data()));
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 4 * kSector, [](uint8_t b) { return b == 0; }));
}

std::string flac24()
{
    ScopedTempDir dir;
    const auto path = (dir.path() / "f.flac").string();
    FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(e, 2);
    FLAC__stream_encoder_set_bits_per_sample(e, 24);
    FLAC__stream_encoder_set_sample_rate(e, 44100);
    FLAC__stream_encoder_init_file(e, path.c_str(), nullptr, nullptr);
    std::vector<FLAC__int32> samples(2 * 588 * 4, 1000);
    FLAC__stream_encoder_process_interleaved(e, samples.data(), 588 * 4);
    FLAC__stream_encoder_finish(e);
    FLAC__stream_encoder_delete(e);
    const auto bytes = testsupport::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

struct Refusal {
    const char* name;
    std::string file; // the audio file's bytes
    const char* type; // the cue's FILE type
    const char* reason;
};

class AudioFileRefusals : public ::testing::TestWithParam<Refusal> { };

TEST_P(AudioFileRefusals, SayWhy)
{
    const Refusal& r = GetParam();
    ScopedTempDir dir;
    writeFile((dir.path() / "a.audio").string(), r.file);
    const auto cue = (dir.path() / "d.cue").string();
    writeFile(cue, std::string("FILE \"a.audio\" ") + r.type + "\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    tavik::OpenError error;
    EXPECT_FALSE(tavik::openImage(cue, error));
    EXPECT_NE(std::string::npos, error.message.find(r.reason)) << error.message;
}

INSTANTIATE_TEST_SUITE_P(All, AudioFileRefusals,
    ::testing::Values(Refusal { "rate_48000", waveFile(2, 48000, 16, sectorsOf(2, false)), "WAVE",
                          "48000 Hz, 16-bit, 2 channels" },
        Refusal {
            "mono", waveFile(1, 44100, 16, sectorsOf(2, false)), "WAVE", "44100 Hz, 16-bit, 1 channel;" },
        Refusal { "flac_24_bit", flac24(), "FLAC", "44100 Hz, 24-bit, 2 channels" },
        Refusal { "not_audio", std::string(4 * kSector, 'x'), "WAVE", "not an audio file" },
        Refusal { "mp3_type", waveFile(2, 44100, 16, sectorsOf(2, false)), "MP3", "is not supported" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

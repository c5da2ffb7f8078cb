// The CUETools database's parity: our syndromes against an independent reference (reference_ctdb_parity.py
// pins the test's own slow generator below), damage located and sized per column, and `vellora-cli repair`
// over a damaged image against a database of our own on 127.0.0.1.
#include "ctdb_entries.h"
#include "loopback_server.h"
#include "verify/ctdb_parity.h"
#include "verify_disc.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

namespace {

using namespace vlr::verify;
using discgen::Kind;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

// GF(2^16) by shifts, no tables: the definition, slow and plain.
uint16_t slowMul(uint16_t a, uint16_t b)
{
    // Shift-and-add multiplication: for each set bit of b the current x is added, then x is
    // doubled and reduced by 0x1100B whenever bit 16 appears.
    uint32_t product = 0, x = a;
    for (int bit = 0; bit < 16; ++bit) {
        if ((b >> bit) & 1)
            product ^= x;
        x <<= 1;
        if (x & 0x10000)
            x ^= 0x1100B;
    }
    return static_cast<uint16_t>(product);
}

uint16_t wordAt(const std::vector<uint8_t>& pcm, size_t w)
{
    // Word w is little-endian, at bytes 2w and 2w + 1.
    return static_cast<uint16_t>(pcm[2 * w] | (pcm[2 * w + 1] << 8));
}

// The database's syndrome file of an audio area, straight from the definition: per column, Horner down
// rows 1..L with alpha^i; all columns' S_0 first, then S_1...
std::string referenceSyndromeFile(const std::vector<uint8_t>& pcm, uint32_t npar)
{
    // rows is the word count divided by the stride, minus 2, as in ctdbParityRows. power steps
    // through alpha^i starting from alpha^0 = 1, with alpha = 2.
    const size_t stride = 11760, rows = pcm.size() / 2 / stride - 2;
    std::vector<uint16_t> syn(stride * npar);
    uint16_t power = 1;
    for (uint32_t i = 0; i < npar; ++i, power = slowMul(power, 2))
        for (size_t column = 0; column < stride; ++column) {
            uint16_t acc = 0;
            for (size_t r = 1; r <= rows; ++r)
                acc = slowMul(acc, power) ^ wordAt(pcm, r * stride + column);
            // Values are stored i-major (syn[i * stride + column]), which is the file's own order.
            syn[i * stride + column] = acc;
        }
    std::string file;
    // Every value is written low byte first.
    for (uint16_t v : syn) {
        file += static_cast<char>(v & 0xFF);
        file += static_cast<char>(v >> 8);
    }
    return file;
}

// Builds a fixed pseudo-random disc of 1400 sectors of 588 stereo samples. Each generator step
// supplies one sample's four bytes, low byte first, for 3292800 bytes in all.
std::vector<uint8_t> lcgDisc()
{
    std::vector<uint8_t> pcm;
    uint32_t x = 0x12345678;
    for (uint32_t i = 0; i < 1400 * 588; ++i) {
        x = x * 1664525u + 1013904223u;
        for (int b = 0; b < 4; ++b)
            pcm.push_back(static_cast<uint8_t>(x >> (8 * b)));
    }
    return pcm;
}

std::vector<uint16_t> syndromesOf(const std::vector<uint8_t>& pcm, uint32_t npar)
{
    // samples is bytes / 4. The odd piece size of 4097 splits words across calls to feed, which
    // exercises the held partial byte.
    CtdbSyndromes s(pcm.size() / 4, npar);
    for (size_t at = 0; at < pcm.size(); at += 4097) // pieces that split words and samples
        s.feed(pcm.data() + at, std::min<size_t>(4097, pcm.size() - at));
    EXPECT_TRUE(s.complete());
    return s.values();
}

// Encodes three bytes into four digits and pads with '=' where the input ends: two bytes give
// three digits and one '='.
std::string base64(const std::string& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<uint8_t>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

} // namespace

TEST(CtdbParity, SyndromesFollowTheDefinitionAndLocateDamageUpToHalfTheParity)
{
    // The reference file is first pinned by its CRC. Then the streaming syndromes must match it,
    // and a file one byte short must be refused.
    const std::vector<uint8_t> pcm = lcgDisc();
    const std::string file = referenceSyndromeFile(pcm, 16);
    // reference_ctdb_parity.py: rows 138, file 376320 bytes.
    EXPECT_EQ(
        crc32(0, reinterpret_cast<const Bytef*>(file.data()), static_cast<uInt>(file.size())), REFERENCE_CRC);
    const auto theirs = readCtdbSyndromeFile(file, 16);
    ASSERT_TRUE(theirs);
    // 1400 * 588 = 823200 samples: 1646400 words make 140 rows, and 138 of them are coded.
    ASSERT_EQ(ctdbParityRows(pcm.size() / 4), 138u);
    EXPECT_EQ(syndromesOf(pcm, 16), *theirs);
    EXPECT_FALSE(readCtdbSyndromeFile(file.substr(1), 16));

    struct Case {
        const char* what;
        std::vector<CtdbFix> damage;
        uint32_t npar;
        bool repairable;
    };
    std::vector<CtdbFix> run, column8, column9, column4, column5;
    // Words 200000..200599 are consecutive and fewer than the stride, so each falls in its own
    // column with one error; all of them lie in row 17.
    for (uint64_t w = 2 * 100000; w < 2 * 100300; ++w) // 300 samples, both channels: 600 columns
        run.push_back({ w, static_cast<uint16_t>(0x5A5A ^ w) });
    // Column 77 gets one error in each of rows 1..9. column8 and column4 take rows up to 8 and up
    // to 4, then the inserts make column9 and column5 their supersets by one row.
    for (uint64_t r = 1; r <= 9; ++r) { // column 77 of rows 1..9
        const CtdbFix f { r * 11760 + 77, static_cast<uint16_t>(r * 4099) };
        (r <= 8 ? column8 : column9).push_back(f);
        if (r <= 5)
            (r <= 4 ? column4 : column5).push_back(f);
    }
    column9.insert(column9.begin(), column8.begin(), column8.end());
    column5.insert(column5.begin(), column4.begin(), column4.end());
    // Each limit is tested at exactly npar / 2 errors (8 of 16, 4 of 8), which must repair, and at
    // one more, which must not.
    const Case cases[] = {
        { "300 samples in a row", run, 16, true },
        { "8 words down one column", column8, 16, true },
        { "9 words down one column", column9, 16, false },
        { "4 words, 8 syndromes", column4, 8, true },
        { "5 words, 8 syndromes", column5, 8, false },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = pcm;
        for (const CtdbFix& f : c.damage) {
            // The flip is XORed in little-endian, so a correct locate reports exactly the damage
            // given.
            damaged[2 * f.word] ^= static_cast<uint8_t>(f.flip);
            damaged[2 * f.word + 1] ^= static_cast<uint8_t>(f.flip >> 8);
        }
        // Because the file is i-major, its leading 2 * npar * stride bytes form the file for the
        // smaller npar.
        const auto truth = readCtdbSyndromeFile(file.substr(0, size_t { 2 } * c.npar * 11760), c.npar);
        ASSERT_TRUE(truth);
        const CtdbDamage found = locateCtdbDamage(syndromesOf(damaged, c.npar), *truth, c.npar, 138);
        EXPECT_EQ(found.repairable, c.repairable) << c.what << ": " << found.why;
        if (!c.repairable) {
            EXPECT_TRUE(found.fixes.empty()) << c.what;
            EXPECT_NE(found.why.find("more damage than"), std::string::npos) << found.why;
            continue;
        }
        // Sets compare the found fixes with the damage regardless of order.
        std::set<std::pair<uint64_t, uint16_t>> want, got;
        for (const CtdbFix& f : c.damage)
            want.insert({ f.word, f.flip });
        for (const CtdbFix& f : found.fixes)
            got.insert({ f.word, f.flip });
        EXPECT_EQ(got, want) << c.what;
    }
}

namespace {

class CtdbRepairs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three audio tracks of 60, 50 and 40 sectors. The audio area runs from track 1's start to
        // the leadout, and toc becomes every track start followed by the leadout, joined by ':'.
        image = discgen::writeImage(
            dir.path().string(), "disc", { { Kind::Audio, 60 }, { Kind::Audio, 50 }, { Kind::Audio, 40 } });
        const std::vector<uint8_t> truth = verifytest::discPcm(image);
        first = image.trackStart[0];
        audio = verifytest::slice(truth, first, image.leadout - first);
        std::vector<uint64_t> samples;
        for (size_t i = 0; i < image.trackStart.size(); ++i) {
            const uint32_t end = i + 1 < image.trackStart.size() ? image.trackStart[i + 1] : image.leadout;
            // Each sector holds 588 stereo samples.
            samples.push_back(uint64_t { end - image.trackStart[i] } * 588);
            toc += std::to_string(image.trackStart[i]) + ":";
        }
        toc += std::to_string(image.leadout);
        const verifytest::CtdbSums sums = verifytest::ctdbSums(audio, samples);
        parity = referenceSyndromeFile(audio, 16);
        // In the i-major file, S_i of column 0 sits at byte 2 * i * 11760; the 16 pairs form the
        // entry's syndrome attribute, which the repair checks against the fetched file.
        std::string column0;
        for (uint32_t i = 0; i < 16; ++i)
            column0 += parity.substr(size_t { 2 } * i * 11760, 2);
        std::string crcs;
        for (uint32_t c : sums.tracks)
            crcs += (crcs.empty() ? "" : " ") + verifytest::hex8(c);
        // An entry without parity that matches nothing, then ours with it.
        reply = verifytest::ctdbReply(" <entry id=\"20\" crc32=\"00000001\" confidence=\"9\" toc=\"" + toc
            + "\"/>\n"
              " <entry id=\"21\" crc32=\""
            + verifytest::hex8(sums.disc)
            + "\" confidence=\"4\" npar=\"16\" "
              "stride=\"5880\" hasparity=\"/parity/21\" syndrome=\""
            + base64(column0) + "\" trackcrcs=\"" + crcs + "\" toc=\"" + toc + "\"/>\n");
        // The server answers only the exact lookup query and the parity path; anything else gets a
        // 404.
        server = std::make_unique<lookuptest::LoopbackServer>(
            lookuptest::httpHandler([this](const std::string& t) {
                if (t == "/lookup2.php?version=3&ctdb=1&fuzzy=0&metadata=none&toc=" + toc)
                    return lookuptest::HttpAnswer { 200, reply };
                if (t == "/parity/21")
                    return lookuptest::HttpAnswer { 200, parity };
                return lookuptest::HttpAnswer { 404, "" };
            }));
    }

    // Flips both channels of samples [from, from + count) of the audio area in the image's bin.
    void damage(uint64_t from, uint64_t count, uint64_t every = 1)
    {
        std::string bin = testsupport::readText(image.bins.at(0));
        for (uint64_t k = 0; k < count; ++k) {
            // Sample s of the area starts at byte first * 2352 + s * 4 of the bin; all four bytes
            // of the sample (both channels) are flipped.
            const size_t at = size_t { first } * 2352 + (from + k * every) * 4;
            for (size_t b = 0; b < 4; ++b)
                bin[at + b] = static_cast<char>(bin[at + b] ^ (0x21 + k + b));
        }
        testsupport::writeFile(image.bins.at(0), bin);
    }

    std::string repair(const std::string& options, int& status)
    {
        ScopedEnv url("VELLORA_CTDB_URL", "http://127.0.0.1:" + std::to_string(server->port()));
        const std::string cli = std::string(std::getenv("VELLORA_TEST_BIN")) + "/vellora-cli";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(
            popen((cli + " repair '" + image.cue + "' " + options + " 2>&1").c_str(), "r"), pclose);
        std::string out;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
            out.append(buffer, n);
        // The pointer is released first so that pclose runs once, here, where its status can be
        // read.
        status = WEXITSTATUS(pclose(pipe.release()));
        return out;
    }

    std::filesystem::path wave() const { return dir.path() / "disc.repaired.wav"; }
    std::filesystem::path sheet() const { return dir.path() / "disc.repaired.cue"; }

    ScopedTempDir dir;
    discgen::Image image;
    uint32_t first = 0;
    std::vector<uint8_t> audio;
    std::string toc, reply, parity;
    std::unique_ptr<lookuptest::LoopbackServer> server;
};

} // namespace

TEST_F(CtdbRepairs, DamagedSamplesAreCorrectedIntoNewFilesAndTheImageIsLeftAsItWas)
{
    int status = -1;
    // The undamaged image already matches entry 21, so no copy is written.
    std::string out = repair("", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("nothing to repair: the image matches CTDB entry 21"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(wave()));

    // Sample 20000 is word 40000, which falls in row 3 (the fourth row, counting from 0). Its 600
    // words land in 600 different columns.
    damage(20000, 300); // 300 samples in the fourth row
    const std::string damagedBin = testsupport::readText(image.bins.at(0));
    out = repair("", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(
        out.find("repaired from CTDB entry 21 (confidence 4): 600 sample values changed"), std::string::npos)
        << out;
    // Sample 20000 of the area lies in track 1 (60 sectors: 35280 samples).
    EXPECT_NE(out.find("track 01  sample 20000  left "), std::string::npos) << out;
    EXPECT_NE(out.find("track 01  sample 20299  right"), std::string::npos) << out;
    const std::string written = testsupport::readText(wave().string());
    // The copy is a 44-byte header followed by the audio area.
    ASSERT_EQ(written.size(), 44 + audio.size());
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), written.begin() + 44))
        << "the audio as it was before the damage";
    EXPECT_EQ(testsupport::readText(image.bins.at(0)), damagedBin) << "the image's own file is not touched";
    const std::string cue = testsupport::readText(sheet().string());
    EXPECT_NE(cue.find("FILE \"disc.repaired.wav\" WAVE"), std::string::npos) << cue;
    // Track 3 starts 110 sectors in: 1 second and 35 frames at 75 sectors a second.
    EXPECT_NE(cue.find("TRACK 03 AUDIO\n    INDEX 01 00:01:35"), std::string::npos) << cue; // 110 sectors

    // The copy is there: replaced only when asked.
    out = repair("", status);
    EXPECT_EQ(status, 1) << out;
    out = repair("--overwrite", status);
    EXPECT_EQ(status, 0) << out;
    out = repair("--bogus", status);
    EXPECT_EQ(status, 2) << out;
}

TEST_F(CtdbRepairs, DamageBeyondTheParityWritesNothing)
{
    // Starting at sample 8880 (word 17760, row 1, column 6000), a step of 5880 samples is one row,
    // so columns 6000 and 6001 each take nine errors against 16 / 2 = 8.
    damage(3000 + 5880, 9, 5880); // the same column in nine rows: one more than 16 syndromes locate
    int status = -1;
    const std::string out = repair("", status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("more damage than their 8 correctable words each; nothing written"), std::string::npos)
        << out;
    EXPECT_FALSE(std::filesystem::exists(wave()));
    EXPECT_FALSE(std::filesystem::exists(sheet()));
    // No leftover file whose name contains "partial" may remain in the directory.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find("partial"), std::string::npos) << e.path();
}

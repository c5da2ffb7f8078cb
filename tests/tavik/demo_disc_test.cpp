// The demo disc from the command-line tool: readable, three pieces of sensible length and level,
// and a CDDB entry filed under the disc id our reader's table of contents gives.
#include "image_fixture.h"
#include "test_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

TEST(DemoDisc, ReadableWithMatchingCddbEntry)
{
    VELLORA_LINUX_ONLY("the generator runs through the POSIX shell");
    // ctest sets VELLORA_TEST_BIN to the directory holding vellora-discgen; without it the test
    // cannot find the tool.
    const char* bin = std::getenv("VELLORA_TEST_BIN");
    ASSERT_TRUE(bin) << "run through ctest";
    testsupport::ScopedTempDir dir;
    ASSERT_EQ(0,
        testsupport::run(
            std::string(bin) + "/vellora-discgen --demo '" + dir.path().string() + "' >/dev/null"));

    auto source = imagetest::open(dir.file("vellora-demo.cue"));
    ASSERT_TRUE(source);
    const auto& layout = source->layout();
    ASSERT_EQ(3u, layout.tracks.size());
    std::vector<uint32_t> starts;
    for (size_t t = 0; t < 3; ++t) {
        // A track ends where the next one starts, and the last track ends at the lead-out.
        const uint32_t end = t + 1 < 3 ? layout.tracks[t + 1].lba : layout.leadout;
        const uint32_t length = end - layout.tracks[t].lba;
        EXPECT_FALSE(layout.tracks[t].data);
        // At 75 sectors per second the bounds are 1500 and 3000 sectors, that is 20 to 40 seconds.
        EXPECT_GE(length, 20u * 75) << "track " << t + 1;
        EXPECT_LE(length, 40u * 75) << "track " << t + 1;
        starts.push_back(layout.tracks[t].lba);

        // Loud enough to hear, never near clipping.
        std::vector<uint8_t> pcm(size_t { length } * discgen::kSectorSize);
        ASSERT_TRUE(source->readSectors(layout.tracks[t].lba, length, pcm.data()));
        int peak = 0;
        double sum = 0;
        for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
            // Sector data is read as 16-bit little-endian PCM, with both channels counted alike.
            const int v = static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8);
            peak = std::max(peak, std::abs(v));
            sum += static_cast<double>(v) * v;
        }
        // The RMS over all samples is normalized to full scale 32768. The peak must stay under 0.9
        // of full scale.
        const double rms = std::sqrt(sum / (pcm.size() / 2)) / 32768;
        EXPECT_LT(peak, 0.9 * 32768) << "track " << t + 1;
        EXPECT_GT(rms, 0.05) << "track " << t + 1;
    }

    char id[16];
    // The id is printed as eight lowercase hex digits, which is also the name of the entry file
    // under cddb/misc.
    std::snprintf(id, sizeof id, "%08x", discgen::freedbDiscId(starts, layout.leadout));
    const auto entry = testsupport::readFile(dir.file(std::string("cddb/misc/") + id));
    const std::string text(entry.begin(), entry.end());
    ASSERT_FALSE(text.empty()) << "no CDDB entry for disc id " << id;
    EXPECT_EQ(0u, text.find("# xmcd\n"));
    // Each key is searched after a newline, so it must begin a line.
    for (const std::string& key : { std::string("DISCID=") + id + "\n", std::string("DTITLE=Vellora Demo / "),
             std::string("TTITLE0="), std::string("TTITLE2="), std::string("DYEAR="), std::string("EXTT1="),
             std::string("PLAYORDER=") })
        EXPECT_NE(std::string::npos, text.find("\n" + key)) << key;
}

} // namespace

// libcdio's own image reader must agree with our table of contents on generated single-file images.
#include "image_fixture.h"
#include "test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using discgen::Kind;
using testsupport::ScopedTempDir;

struct CdInfoTrack {
    uint32_t lba;
    bool data;
};

// Parses cd-info's "CD-ROM Track List": rows "  n: mm:ss:ff  LSN type ..." (type audio, data or XA) and the
// 170 lead-out row.
std::vector<CdInfoTrack> cdInfoTracks(const std::string& output, uint32_t& leadout)
{
    std::vector<CdInfoTrack> tracks;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        unsigned number = 0, m = 0, s = 0, f = 0, lsn = 0;
        char type[16] = {};
        if (std::sscanf(line.c_str(), " %u: %2u:%2u:%2u %u %15s", &number, &m, &s, &f, &lsn, type) != 6)
            continue;
        if (number == 170)
            leadout = lsn;
        else
            tracks.push_back({ lsn, std::string(type) != "audio" });
    }
    return tracks;
}

TEST(CdInfo, AgreesWithOurTocOnGeneratedImages)
{
    if (testsupport::run("command -v cd-info >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "cd-info (libcdio-utils) not installed";
    // libcdio does not shift addresses for PREGAP, so the shapes here hold their gaps in the data.
    const std::vector<std::vector<discgen::TrackSpec>> discs = {
        { { Kind::Audio, 300 }, { Kind::Audio, 200 }, { Kind::Audio, 451 } },
        { { Kind::Audio, 300 }, { Kind::Audio, 200, 150 }, { Kind::Audio, 100, 33 } },
        { { Kind::Mode1, 400 }, { Kind::Audio, 300, 150 }, { Kind::Audio, 100 } },
        { { Kind::Audio, 300 }, { Kind::Mode2, 300, 150 } },
    };
    ScopedTempDir dir;
    for (size_t d = 0; d < discs.size(); ++d) {
        const auto image = discgen::writeImage(dir.path().string(), "disc" + std::to_string(d), discs[d]);
        const std::string out = dir.file("cd-info.txt");
        ASSERT_EQ(0,
            testsupport::run(
                "cd-info --no-device-info --no-header --cue-file '" + image.cue + "' >'" + out + "' 2>&1"));
        const auto bytes = testsupport::readFile(out);
        uint32_t leadout = 0;
        const auto theirs = cdInfoTracks(std::string(bytes.begin(), bytes.end()), leadout);

        auto source = imagetest::open(image.cue);
        ASSERT_TRUE(source);
        const auto& ours = source->layout();
        ASSERT_EQ(ours.tracks.size(), theirs.size()) << "disc " << d;
        for (size_t t = 0; t < theirs.size(); ++t) {
            EXPECT_EQ(ours.tracks[t].lba, theirs[t].lba) << "disc " << d << " track " << t + 1;
            EXPECT_EQ(ours.tracks[t].data, theirs[t].data) << "disc " << d << " track " << t + 1;
        }
        EXPECT_EQ(ours.leadout, leadout) << "disc " << d;
    }
}

} // namespace

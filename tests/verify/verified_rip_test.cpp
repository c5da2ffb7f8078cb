// Whole verified rips of generated discs against an AccurateRip server of our own on 127.0.0.1:
// accurate, not accurate (a bad sector, a wrong database entry), flaky sectors repaired by the secure
// re-read, drives with read offsets, and what the log, cue sheet and exit status say.
#include "common/output_file.h"
#include "loopback_server.h"
#include "tags/tag_writer.h"
#include "verify/track_checksums.h"
#include "verify/verified_rip.h"
#include "verify_disc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using namespace vlr::verify;
using discgen::Kind;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

// Packs v into four bytes, least significant first, which is the byte order of every integer in
// the reply body; 0x11223344 becomes the bytes 44 33 22 11.
std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// Reads the whole file. If it cannot be opened, nothing is inserted and an empty string comes
// back, so the find() checks on it fail rather than throw.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a freshly generated disc, its true PCM, its per-track checksums, and a loopback
// HTTP server that answers AccurateRip lookups with those checksums. rip() then runs a VerifiedRip
// against that server, with drive D mapped onto the image.
class VerifiedRips : public ::testing::Test {
protected:
    void SetUp() override
    {
        // specs() is virtual and called here rather than in the constructor, so derived fixtures
        // get their own disc layout through normal virtual dispatch.
        image = discgen::writeImage(dir.path().string(), "disc", specs());
        // This is the unshifted truth: later shiftImage calls rewrite the bin, but the tests still
        // compare against this.
        truth = verifytest::discPcm(image);
        DiscLayout disc;
        // Tracks are numbered from 1 at the image's INDEX 01 starts. The disc id and the checksums
        // below both come from this one layout; if they came from different layouts, the server's
        // entries would not match what the rip computes.
        for (size_t i = 0; i < image.trackStart.size(); ++i)
            disc.tracks.push_back({ static_cast<uint32_t>(i + 1), image.trackStart[i], true });
        disc.leadout = image.leadout;
        id = accurateRipId(disc);
        // The true checksums of each track: chunk 1 holds v1 sums, chunk 2 v2 sums (as the database does).
        for (size_t i = 0; i < disc.tracks.size(); ++i) {
            const uint32_t sectors = trackSectors(disc, i);
            // A sector is 588 stereo samples (2352 bytes of 4-byte samples), so a 60-sector track
            // is 35280 samples. The two flags tell the checksum whether this is the first or the
            // last track on the disc.
            TrackChecksums sums(i == 0, i + 1 == disc.tracks.size(), uint64_t { sectors } * 588);
            const auto pcm = verifytest::slice(truth, disc.tracks[i].start, sectors);
            sums.feed(pcm.data(), pcm.size());
            v1.push_back(sums.arV1());
            v2.push_back(sums.arV2());
            // Sent in v1 entries only; reply() puts 0 in the v2 entries.
            frame450.push_back(sums.frame450());
        }
        // The handler runs on the server's thread and builds its reply per request. A change to
        // wrongTrack or notInDatabase made before a rip is therefore seen by that rip's lookup.
        // Any other path, or notInDatabase set, gets a 404.
        server = std::make_unique<lookuptest::LoopbackServer>(
            lookuptest::httpHandler([this](const std::string& t) {
                ++lookups;
                if (t != "/accuraterip/" + id.path() || notInDatabase)
                    return lookuptest::HttpAnswer { 404, "" };
                return lookuptest::HttpAnswer { 200, reply() };
            }));
        // Set only once the server is listening, because the URL needs its port. rip() takes the
        // URL from the current verify settings, so this variable must exist before any rip.
        url = std::make_unique<ScopedEnv>(
            "VELLORA_ACCURATERIP_URL", "http://127.0.0.1:" + std::to_string(server->port()));
    }

    // Three audio tracks. The third number is the gap before a track's INDEX 01, so track 3's 10
    // sectors of pregap end up in track 2's file.
    virtual std::vector<discgen::TrackSpec> specs() const
    {
        return { { Kind::Audio, 60 }, { Kind::Audio, 50, 0 }, { Kind::Audio, 40, 10 } };
    }

    // Builds two chunks, v1 then v2. Each chunk is a one-byte track count; the disc's id1, id2 and
    // freedb id; then, per track, a confidence byte (12 for v1, 30 for v2), the checksum and a
    // frame-450 sum. Setting wrongTrack to a zero-based index flips the low bit of that track's
    // checksum in both chunks, so neither version matches. The default 99 touches no track of
    // these discs.
    std::string reply() const
    {
        std::string body;
        for (const auto* sums : { &v1, &v2 }) {
            // The track count must fit in one byte; for three tracks it is the byte 3.
            body += static_cast<char>(sums->size()) + le32(id.id1) + le32(id.id2) + le32(id.freedb);
            for (size_t i = 0; i < sums->size(); ++i)
                body += std::string(1, sums == &v1 ? 12 : 30) + le32((*sums)[i] ^ (i == wrongTrack ? 1 : 0))
                    + le32(sums == &v1 ? frame450[i] : 0); // the v2 entries carry none, as in the database
        }
        return body;
    }

    VerifiedRipResult rip(
        ReadMode mode, const std::string& seams = "", int32_t offset = 0, bool hiddenAudio = false)
    {
        // The old ScopedEnv is destroyed before the new one is built. Assigning directly would
        // build the new one first and let the old one's teardown run after it.
        drives.reset();
        // Seams go after the cue path as a query, such as "?bad=123" or "?flaky=100-101". They
        // make those sectors fail, or read differently each time.
        drives = std::make_unique<ScopedEnv>("VELLORA_DRIVES", "D=" + image.cue + seams);
        VerifiedRipRequest request;
        request.rip.drive = 'D';
        // With hiddenAudio the request starts at track 0. The files are always trackN.wav in the
        // output folder, up to track 3.
        for (uint32_t t = hiddenAudio ? 0 : 1; t <= 3; ++t)
            request.rip.tracks.push_back({ t, out.path() / ("track" + std::to_string(t) + ".wav") });
        request.rip.jobs = 2;
        // Tests rip repeatedly into the same folder, so existing files must be replaced.
        request.rip.overwrite = true;
        request.mode = mode;
        request.offset = offset;
        request.accurateRipUrl = currentVerifySettings().accurateRipUrl;
        request.logPath = out.path() / "rip.log";
        request.cuePath = out.path() / "rip.cue";
        request.metadata.album = "Tide \"Lines\"";
        request.metadata.albumArtist = "The Testers";
        // Both come from fixture members that a test sets before calling rip().
        request.rip.fileComplete = fileComplete;
        request.rip.keepGoing = keepGoing;
        return VerifiedRip(std::move(request)).run();
    }

    // Track 2 as ripped: up to track 3's INDEX 01, its pregap included.
    std::vector<uint8_t> track2() const
    {
        return verifytest::slice(truth, image.trackStart[1], image.trackStart[2] - image.trackStart[1]);
    }

    // The PCM of a ripped WAV file (after its 44-byte header).
    std::vector<uint8_t> pcmOf(uint32_t track)
    {
        return pcmAt(out.path() / ("track" + std::to_string(track) + ".wav"));
    }
    static std::vector<uint8_t> pcmAt(const std::filesystem::path& file)
    {
        auto bytes = testsupport::readFile(file.string());
        // Drops the 44-byte WAV header. min() stops a shorter file from producing an iterator past
        // its end; such a file gives an empty vector instead.
        return { bytes.begin() + std::min<size_t>(44, bytes.size()), bytes.end() };
    }

    // dir holds the disc image and helper files; out holds the ripped files, the log and the cue
    // sheet.
    ScopedTempDir dir, out;
    discgen::Image image;
    std::vector<uint8_t> truth;
    AccurateRipId id;
    // Indexed by track number minus 1, in disc order.
    std::vector<uint32_t> v1, v2, frame450;
    std::atomic<size_t> wrongTrack { 99 }; // atomics: the server thread reads what the test sets
    std::atomic<bool> notInDatabase { false };
    std::atomic<int> lookups { 0 };
    std::unique_ptr<lookuptest::LoopbackServer> server;
    // Held by pointer so that rip() can replace the drive mapping, and so the URL can be set once
    // the server has its port.
    std::unique_ptr<ScopedEnv> url, drives;
    std::function<bool(const vlr::TrackOutcome&, const std::optional<vlr::Loudness>&, std::string&)>
        fileComplete;
    bool keepGoing = false;
};

// In every mode, an undamaged disc matches all entries, needs no second read, and gets a log and
// cue sheet that say so.
TEST_F(VerifiedRips, CleanDiscIsAccurateInEveryMode)
{
    for (ReadMode mode : { ReadMode::Burst, ReadMode::Verify, ReadMode::Secure }) {
        SCOPED_TRACE(modeName(mode));
        const VerifiedRipResult r = rip(mode);
        ASSERT_EQ(r.status, vlr::RunStatus::Done) << r.error;
        EXPECT_EQ(r.exitStatus(), 0);
        ASSERT_EQ(r.tracks.size(), 3u);
        for (const auto& t : r.tracks) {
            EXPECT_EQ(t.ar.verdict, ArVerdict::Accurate) << "track " << t.track;
            EXPECT_EQ(t.ar.confidence, 30u) << "the best matching entry (v2 here)";
            EXPECT_FALSE(t.firstRead) << "nothing to read again";
            // Only Secure mode reads securely from the start. Verify mode reads again only what
            // the database does not confirm, and here that is nothing.
            EXPECT_EQ(t.read.secure, mode == ReadMode::Secure);
        }
        EXPECT_TRUE(pcmOf(2) == track2());
        const std::string log = readText(r.logPath);
        EXPECT_NE(log.find("Read mode:      " + std::string(modeName(mode))), std::string::npos);
        EXPECT_NE(log.find(id.name()), std::string::npos);
        EXPECT_NE(log.find("accurate (confidence 30 of 30)"), std::string::npos) << log;
        EXPECT_NE(
            log.find("Summary: all 3 tracks accurate; 0 unreadable, 0 unstable sectors"), std::string::npos)
            << log;
        if (mode == ReadMode::Secure) {
            EXPECT_NE(log.find("Test CRC"), std::string::npos);
        }
    }
    // The cue sheet: one file per track, track 3's pregap at the end of track 2's file.
    const std::string cue = readText(out.path() / "rip.cue");
    // The freedb id as eight uppercase hex digits; t has room for the terminating null.
    EXPECT_NE(cue.find("REM DISCID " +
                  [&] {
                      char t[9];
                      std::snprintf(t, sizeof t, "%08X", id.freedb);
                      return std::string(t);
                  }()),
        std::string::npos);
    // The album's double quotes become single quotes inside the cue sheet's quoted TITLE.
    EXPECT_NE(cue.find("TITLE \"Tide 'Lines'\"\n"), std::string::npos) << cue;
    EXPECT_NE(cue.find("PERFORMER \"The Testers\"\n"), std::string::npos);
    // Track 3's 10-sector pregap sits at the end of track 2's 60-sector file. INDEX 00 therefore
    // falls at 00:00:50 (50 frames), and the next FILE begins at track 3's INDEX 01.
    EXPECT_NE(
        cue.find(
            "  TRACK 03 AUDIO\n    INDEX 00 00:00:50\nFILE \"track3.wav\" WAVE\n    INDEX 01 00:00:00\n"),
        std::string::npos)
        << cue;
}

// Two kinds of damage the database catches: a sector the drive cannot read, and a checksum the
// database has wrong.
TEST_F(VerifiedRips, BadSectorOrWrongEntryIsNotAccurate)
{
    // A bad sector in track 2 (burst): not accurate, its address in the log, exit status 3.
    VerifiedRipResult r = rip(ReadMode::Burst, "?bad=" + std::to_string(image.trackStart[1] + 20));
    ASSERT_EQ(r.status, vlr::RunStatus::Done) << r.error;
    EXPECT_EQ(r.tracks[0].ar.verdict, ArVerdict::Accurate);
    EXPECT_EQ(r.tracks[1].ar.verdict, ArVerdict::NotAccurate);
    // Unreadable sectors are reported by absolute disc address, not by their offset within the
    // track.
    EXPECT_EQ(r.tracks[1].read.unreadable, (std::vector<uint32_t> { image.trackStart[1] + 20 }));
    EXPECT_EQ(r.exitStatus(), 3);
    std::string log = readText(r.logPath);
    EXPECT_NE(log.find("not accurate (best confidence 30)"), std::string::npos) << log;
    EXPECT_NE(
        log.find("Unreadable    1 sector: " + std::to_string(image.trackStart[1] + 20)), std::string::npos)
        << log;

    // A wrong database entry for track 3: not accurate even after the secure re-read; exit status 4.
    wrongTrack = 2;
    // The reply is built per lookup, so this rip's lookup carries track 3's flipped checksum.
    r = rip(ReadMode::Verify);
    EXPECT_EQ(r.tracks[2].ar.verdict, ArVerdict::NotAccurate);
    EXPECT_TRUE(r.tracks[2].firstRead) << "verify mode read it again";
    EXPECT_TRUE(r.tracks[2].read.secure);
    // Track 1 matched on its first read and was not read again.
    EXPECT_FALSE(r.tracks[0].firstRead);
    EXPECT_EQ(r.exitStatus(), 4);
    EXPECT_NE(readText(r.logPath).find("1 NOT accurate"), std::string::npos);
}

// The two flaky sectors come back wrong on a burst read. Both modes must end with them repaired
// and the track accurate.
TEST_F(VerifiedRips, FlakySectorsRepairedInVerifyAndSecureModes)
{
    const uint32_t flaky = image.trackStart[1] + 10;
    const std::string seams = "?flaky=" + std::to_string(flaky) + "-" + std::to_string(flaky + 1);
    for (ReadMode mode : { ReadMode::Verify, ReadMode::Secure }) {
        SCOPED_TRACE(modeName(mode));
        const VerifiedRipResult r = rip(mode, seams);
        ASSERT_EQ(r.status, vlr::RunStatus::Done) << r.error;
        EXPECT_EQ(r.exitStatus(), 0);
        const auto& t2 = r.tracks[1];
        EXPECT_EQ(t2.ar.verdict, ArVerdict::Accurate);
        // Repaired sectors are listed by absolute address, in order.
        EXPECT_EQ(t2.read.repaired, (std::vector<uint32_t> { flaky, flaky + 1 }));
        EXPECT_TRUE(pcmOf(2) == track2());
        if (mode == ReadMode::Verify) {
            ASSERT_TRUE(t2.firstAr);
            // firstAr holds the verdict of the burst read that led to the re-read.
            EXPECT_EQ(t2.firstAr->verdict, ArVerdict::NotAccurate)
                << "the burst read the flaky sectors wrong";
            EXPECT_FALSE(r.tracks[0].firstRead);
        }
        const std::string log = readText(r.logPath);
        EXPECT_NE(
            log.find("Repaired      2 sectors: " + std::to_string(flaky) + "-" + std::to_string(flaky + 1)),
            std::string::npos)
            << log;
        if (mode == ReadMode::Verify) {
            EXPECT_NE(log.find("First read    burst"), std::string::npos) << log;
        }
    }
}

// shiftImage makes the drive deliver sample j as true sample j - offset. A rip told that same
// offset must undo the shift and match; one told 0 must not.
TEST_F(VerifiedRips, ShiftedDrivesVerifyAfterCorrection)
{
    for (int32_t offset : { 6, -30 }) {
        SCOPED_TRACE(offset);
        // The fixture's truth and checksums were taken before this, so they still describe the
        // unshifted disc.
        verifytest::shiftImage(image, offset);
        VerifiedRipResult r = rip(ReadMode::Burst, "", offset);
        for (const auto& t : r.tracks)
            EXPECT_EQ(t.ar.verdict, ArVerdict::Accurate) << "track " << t.track;
        EXPECT_NE(readText(r.logPath).find(
                      "Read offset:    " + std::string(offset > 0 ? "+" : "") + std::to_string(offset)),
            std::string::npos);
        r = rip(ReadMode::Burst, "", 0);
        EXPECT_EQ(r.tracks[1].ar.verdict, ArVerdict::NotAccurate) << "uncorrected";
    }
}

// The completion hook must run once per track, on the file that stays, and a refusal from it must
// fail the track.
TEST_F(VerifiedRips, EachFileHandedOverOnceInItsFinalForm)
{
    // Verify mode reads track 2 again (flaky sectors): the hook must see its second file, not the first.
    const uint32_t flaky = image.trackStart[1] + 10;
    std::vector<uint32_t> seen;
    // Accepts every file; seen records the order in which files are handed over.
    fileComplete = [&](const vlr::TrackOutcome& t, const auto&, std::string&) {
        seen.push_back(t.track);
        // The hook gets the file where it is now: under its partial name, before it takes its own.
        EXPECT_TRUE(vlr::isPartialNameOf(t.path, out.path() / ("track" + std::to_string(t.track) + ".wav")));
        // Each file holds its track up to the next track's INDEX 01, or up to the lead-out for
        // track 3.
        EXPECT_TRUE(pcmAt(t.path)
            == verifytest::slice(truth, image.trackStart[t.track - 1],
                (t.track < 3 ? image.trackStart[t.track] : image.leadout) - image.trackStart[t.track - 1]))
            << "track " << t.track;
        return true;
    };
    VerifiedRipResult r = rip(ReadMode::Verify, "?flaky=" + std::to_string(flaky));
    EXPECT_EQ(r.exitStatus(), 0) << r.error;
    EXPECT_TRUE(r.tracks[1].firstRead);
    // Track 2 was read twice but handed over only once, and the hand-overs came in track order.
    EXPECT_EQ(seen, (std::vector<uint32_t> { 1, 2, 3 }));

    // A refusal fails that track and the run, and its file goes (an earlier file of the name would stay:
    // the one of the rip above is removed first).
    std::filesystem::remove(out.path() / "track2.wav");
    // Refuses only track 2, setting the error text that should surface in r.error.
    fileComplete = [](const vlr::TrackOutcome& t, const auto&, std::string& error) {
        error = "no tags";
        return t.track != 2;
    };
    r = rip(ReadMode::Burst);
    EXPECT_EQ(r.exitStatus(), 1);
    EXPECT_EQ(r.tracks[1].status, vlr::TrackStatus::Failed);
    EXPECT_NE(r.error.find("no tags"), std::string::npos) << r.error;
    // The refused file is deleted, while track 1's accepted file stays.
    EXPECT_FALSE(std::filesystem::exists(out.path() / "track2.wav"));
    EXPECT_TRUE(std::filesystem::exists(out.path() / "track1.wav"));

    // Keeping going, the tracks after the refused one are still handed over and checked.
    keepGoing = true;
    seen.clear();
    // Refuses track 2 again, this time with keepGoing set; seen shows whether the tracks after it
    // still reach the hook.
    fileComplete = [&](const vlr::TrackOutcome& t, const auto&, std::string& error) {
        seen.push_back(t.track);
        error = "no tags";
        return t.track != 2;
    };
    r = rip(ReadMode::Verify);
    // A single refused track still makes the run's exit status 1.
    EXPECT_EQ(r.exitStatus(), 1);
    EXPECT_EQ(seen, (std::vector<uint32_t> { 1, 2, 3 }));
    EXPECT_EQ(r.tracks[1].status, vlr::TrackStatus::Failed);
    EXPECT_FALSE(std::filesystem::exists(out.path() / "track2.wav"));
    for (size_t i : { 0u, 2u }) {
        EXPECT_EQ(r.tracks[i].status, vlr::TrackStatus::Done) << i;
        EXPECT_EQ(r.tracks[i].ar.verdict, ArVerdict::Accurate) << i;
    }
    EXPECT_TRUE(std::filesystem::exists(out.path() / "track3.wav"));
}

// Every track can be ripped, yet a report that cannot be written leaves the run incomplete.
TEST_F(VerifiedRips, ALogOrCueSheetNotWrittenIsNotDone)
{
    // A folder in the report's place: the tracks are ripped, the report cannot be written.
    for (const char* report : { "rip.log", "rip.cue" }) {
        SCOPED_TRACE(report);
        // Both reports are removed first, so that each pass blocks only the one named by report.
        std::filesystem::remove(out.path() / "rip.log");
        std::filesystem::remove(out.path() / "rip.cue");
        // A directory under the report's name cannot be opened as a file for writing.
        std::filesystem::create_directory(out.path() / report);
        const VerifiedRipResult r = rip(ReadMode::Burst);
        // Removed right after the rip, so the next pass and the final rip can write there.
        std::filesystem::remove(out.path() / report);
        EXPECT_EQ(r.status, vlr::RunStatus::Done) << r.error;
        EXPECT_EQ(r.exitStatus(), 1) << "not everything was written";
        EXPECT_NE(r.reportError.find("not written"), std::string::npos) << r.reportError;
        EXPECT_NE(r.reportError.find("is a folder"), std::string::npos) << r.reportError;
    }
    // With nothing in the way, the same rip finishes with status 0.
    EXPECT_EQ(rip(ReadMode::Burst).exitStatus(), 0);
}

// The default disc's track 1 starts at sector 0, so there is nothing before it to make a track 0.
TEST_F(VerifiedRips, TrackZeroNeedsHiddenAudio)
{
    const VerifiedRipResult r = rip(ReadMode::Burst, "", 0, true);
    EXPECT_EQ(r.exitStatus(), 1);
    EXPECT_NE(r.error.find("no hidden audio"), std::string::npos) << r.error;
    // Each test starts with a fresh output folder, so the absence of track1.wav shows the refusal
    // came before any read.
    EXPECT_FALSE(std::filesystem::exists(out.path() / "track1.wav")) << "refused before reading";
}

TEST_F(VerifiedRips, NotInDatabaseIsNoError)
{
    // The server now answers the lookup with a 404.
    notInDatabase = true;
    const VerifiedRipResult r = rip(ReadMode::Burst);
    EXPECT_EQ(r.lookup.status, ArLookup::Status::NotInDatabase);
    for (const auto& t : r.tracks)
        EXPECT_EQ(t.ar.verdict, ArVerdict::NotInDatabase);
    // A disc absent from the database leaves every track NotInDatabase, and the exit status is 0.
    EXPECT_EQ(r.exitStatus(), 0);
    EXPECT_NE(readText(r.logPath).find("disc not in database"), std::string::npos);
}

// An enhanced CD: track 1's audio, then the gap before the data session, which the secure reading does
// not compare sector by sector (it is no audio) but the copy CRC covers. Sectors there read differently
// each time: the test and copy CRCs differ with nothing repaired, and the rip is not verified.
TEST(SecureRipCrcs, TestAndCopyDifferingWithoutARepairFailVerification)
{
    // Built without the fixture: this test sets no AccurateRip URL, so the outcome rests on the
    // test and copy CRCs alone.
    ScopedTempDir dir, out;
    const discgen::Image image
        = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 11600 }, { Kind::Mode1, 100 } });
    const uint32_t gapSector = 11500; // past track 1's 200 sectors of audio, inside the session gap
    ScopedEnv drives("VELLORA_DRIVES", "D=" + image.cue + "?flaky=" + std::to_string(gapSector));
    VerifiedRipRequest request;
    request.rip.drive = 'D';
    request.rip.tracks.push_back({ 1, out.path() / "track1.wav" });
    request.mode = ReadMode::Secure;
    const VerifiedRipResult r = VerifiedRip(std::move(request)).run();
    ASSERT_EQ(r.status, vlr::RunStatus::Done) << r.error;
    ASSERT_EQ(r.tracks.size(), 1u);
    const TrackVerification& t = r.tracks[0];
    // A secure rip carries a test CRC, so its presence is asserted before it is read.
    ASSERT_TRUE(t.read.testCrc);
    EXPECT_NE(*t.read.testCrc, t.copyCrc);
    // No sector was repaired, unstable or unreadable, so the CRC mismatch alone must fail
    // verification and give status 4.
    EXPECT_TRUE(t.read.repaired.empty() && t.read.unstable.empty() && t.read.unreadable.empty());
    EXPECT_TRUE(t.testMismatch());
    EXPECT_TRUE(r.verificationFailed());
    EXPECT_EQ(r.exitStatus(), 4);
}

// The command line on a disc long enough for the offset finder (sector 450 of a track).
class CliRips : public VerifiedRips {
protected:
    // Every track is longer than 450 sectors (470, 460 plus a 20-sector gap, and 455), so each has
    // the sector that the frame-450 sums and the offset finder use.
    std::vector<discgen::TrackSpec> specs() const override
    {
        return { { Kind::Audio, 470 }, { Kind::Audio, 460, 20 }, { Kind::Audio, 455 } };
    }
    // Runs vellora-cli with the disc as drive D; its standard output in `output`.
    int cli(const std::string& args, const std::string& seams = "")
    {
        // The folder holding the built binaries comes from the environment.
        const std::string bin = std::getenv("VELLORA_TEST_BIN");
        const std::string outFile = dir.file("cli-output.txt");
        // Runs through the shell. The drive mapping is single-quoted so that a '?' in the seams
        // reaches the program unexpanded, and stderr goes with stdout into one file.
        const int status = testsupport::run("VELLORA_DRIVES='D=" + image.cue + seams + "' " + bin
            + "/vellora-cli " + args + " > " + outFile + " 2>&1");
        output = readText(outFile);
        return status;
    }
    std::string output;
};

// Exit statuses seen on the command line: 0 for an accurate rip, 3 for an unreadable sector in
// burst mode, 4 for a wrong database entry, and 2 for arguments rejected before any read.
TEST_F(CliRips, RipModesOffsetsAndTheirExitStatus)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    const std::string rip = "rip D all --format wav --overwrite --out " + out.path().string();
    EXPECT_EQ(cli(rip + " --mode verify"), 0) << output;
    EXPECT_NE(output.find("track  2  Track 02.wav"), std::string::npos) << output;
    EXPECT_NE(output.find("accurate (confidence 30 of 30), copy CRC"), std::string::npos) << output;
    EXPECT_NE(output.find("all 3 tracks accurate"), std::string::npos) << output;
    EXPECT_NE(output.find("log: " + (out.path() / "rip.log").string()), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(out.path() / "rip.cue"));

    const uint32_t flaky = image.trackStart[1] + 100;
    // In secure mode the flaky sector is repaired, and the run still exits 0.
    EXPECT_EQ(cli(rip + " --mode secure", "?flaky=" + std::to_string(flaky)), 0) << output;
    EXPECT_NE(output.find("1 repaired"), std::string::npos) << output;

    // The same sector, made unreadable, fails in burst mode with status 3.
    EXPECT_EQ(cli(rip + " --mode burst", "?bad=" + std::to_string(flaky)), 3) << output;
    EXPECT_NE(output.find("not accurate"), std::string::npos) << output;

    // Asking for hidden audio on a disc without any is no failure.
    EXPECT_EQ(cli(rip + " --mode burst --htoa"), 0) << output;
    // This disc has no gap before track 1, so there is no hidden audio to take.
    EXPECT_NE(output.find("the disc has no hidden audio before track 1"), std::string::npos) << output;

    // Flips track 1's checksums, which the server thread reads while the separate CLI process
    // queries it. It is set back to 99 afterwards so that later commands see the true sums.
    wrongTrack = 0;
    EXPECT_EQ(cli(rip + " --mode burst"), 4) << output;
    wrongTrack = 99;

    // Refused before anything is read: a mode or offset that is not one.
    EXPECT_EQ(cli(rip + " --mode fast"), 2);
    // Both 3000 and the malformed "6x" are refused with status 2.
    EXPECT_EQ(cli(rip + " --offset 3000"), 2);
    EXPECT_EQ(cli(rip + " --offset 6x"), 2);
}

// Titles from a local CDDB store must reach the file names, the cue sheet and the FLAC tags,
// including those of a track that is read twice.
TEST_F(CliRips, TitlesReachTheCueSheetAndTheFilesTags)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    char id[9];
    // Lowercase hex names the store's file, unlike the uppercase DISCID in the cue sheet.
    std::snprintf(id, sizeof id, "%08x", discgen::freedbDiscId(image.trackStart, image.leadout));
    const std::string store = dir.file("cddb");
    std::filesystem::create_directories(store + "/rock");
    // An xmcd entry: DTITLE is "artist / album", and TTITLEn is the title of track n+1.
    testsupport::writeFile(store + "/rock/" + id,
        std::string("# xmcd\nDISCID=") + id
            + "\nDTITLE=Someone / Far Away\nDYEAR=1997\nDGENRE=Pop\nTTITLE0=Morning\nTTITLE1=Noon\n"
              "TTITLE2=Night\nEXTD=\nEXTT0=\nEXTT1=\nEXTT2=\nPLAYORDER=\n");
    // With --offline below, the titles can only come from this store.
    ScopedEnv cddb("VELLORA_CDDB_DIR", store);
    // Track 2 is read twice (flaky sectors): its tags must be in the file that stays.
    const uint32_t flaky = image.trackStart[1] + 100;
    ASSERT_EQ(cli("rip D all --format flac --offline --overwrite --mode verify --out " + out.path().string(),
                  "?flaky=" + std::to_string(flaky)),
        0)
        << output;
    EXPECT_NE(output.find("02 Noon.flac"), std::string::npos) << output;
    EXPECT_NE(output.find("read again securely"), std::string::npos) << output;
    const std::string cue = readText(out.path() / "rip.cue");
    // The two halves of DTITLE become PERFORMER and TITLE.
    EXPECT_NE(cue.find("PERFORMER \"Someone\"\nTITLE \"Far Away\"\n"), std::string::npos) << cue;
    EXPECT_NE(cue.find("  TRACK 02 AUDIO\n    TITLE \"Noon\"\n"), std::string::npos) << cue;
    for (const auto& [file, title] :
        { std::pair { "01 Morning.flac", "Morning" }, { "02 Noon.flac", "Noon" } }) {
        vlr::TagSet tags;
        std::string error;
        // Read back from the files on disk, so it is the tags of track 2's second read that get
        // checked.
        ASSERT_TRUE(vlr::readTags(out.path() / file, tags, error)) << error;
        EXPECT_EQ(tags.title, title);
        EXPECT_EQ(tags.album, "Far Away");
    }
}

// offset find must report the offset that shiftImage applied, and a rip given that offset must be
// accurate. A disc not in the database fails with 1, and a missing drive with 2.
TEST_F(CliRips, OffsetFindFindsShiftedDrives)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    for (int32_t offset : { 6, -30 }) {
        SCOPED_TRACE(offset);
        verifytest::shiftImage(image, offset);
        EXPECT_EQ(cli("offset find D"), 0) << output;
        // std::to_string already gives "-30", so only a positive offset needs a sign added, as in
        // "+6".
        const std::string shown = (offset > 0 ? "+" : "") + std::to_string(offset);
        EXPECT_NE(output.find("read offset of drive D: " + shown + " samples"), std::string::npos) << output;
        EXPECT_EQ(cli("rip D all --format wav --overwrite --out " + out.path().string()
                      + " --mode burst --offset " + shown),
            0)
            << output;
        EXPECT_NE(output.find("all 3 tracks accurate"), std::string::npos) << output;
    }
    notInDatabase = true;
    EXPECT_EQ(cli("offset find D"), 1);
    EXPECT_NE(output.find("not in the AccurateRip database"), std::string::npos) << output;
    EXPECT_EQ(cli("offset find"), 2);
}

// A disc whose track 1 starts 40 sectors in, with audio before it.
class HiddenAudioRips : public CliRips {
protected:
    // Track 1's 40-sector gap comes first on the disc, so sectors 0 to 39 are hidden audio before
    // track 1's INDEX 01.
    std::vector<discgen::TrackSpec> specs() const override
    {
        return { { Kind::Audio, 470, 40 }, { Kind::Audio, 460 }, { Kind::Audio, 455 } };
    }
};

TEST_F(HiddenAudioRips, RippedAsTrackZeroOutsideTheDatabase)
{
    ASSERT_EQ(image.trackStart[0], 40u);
    const VerifiedRipResult r = rip(ReadMode::Verify, "", 0, true);
    ASSERT_EQ(r.status, vlr::RunStatus::Done) << r.error;
    EXPECT_EQ(r.exitStatus(), 0);
    ASSERT_EQ(r.tracks.size(), 4u);
    EXPECT_EQ(r.tracks[0].track, 0u);
    // Track 0 has no database entry, so it is marked NotCovered rather than checked.
    EXPECT_EQ(r.tracks[0].ar.verdict, ArVerdict::NotCovered);
    EXPECT_TRUE(r.tracks[0].read.secure) << "verify mode reads what the database cannot confirm again";
    // Track 0 is exactly the 40 sectors before track 1.
    EXPECT_TRUE(pcmOf(0) == verifytest::slice(truth, 0, 40));
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(r.tracks[i].ar.verdict, ArVerdict::Accurate) << "track " << i;
    EXPECT_TRUE(pcmOf(1) == verifytest::slice(truth, 40, 470)) << "track 1 starts at its INDEX 01";

    const std::string log = readText(r.logPath);
    EXPECT_NE(
        log.find("Hidden audio:   00:00.40 before track 1 (ripped as track 0; not part of AccurateRip)"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("not part of AccurateRip (hidden audio)"), std::string::npos);
    EXPECT_NE(log.find("Summary: all 3 tracks accurate, hidden audio as track 0;"), std::string::npos) << log;
    // Track 1's INDEX 00 opens the hidden audio's file; INDEX 01 its own.
    const std::string cue = readText(r.cuePath);
    EXPECT_NE(cue.find("REM HIDDEN_AUDIO 00:00:40 not part of AccurateRip\nFILE \"track0.wav\" WAVE\n"
                       "  TRACK 01 AUDIO\n    INDEX 00 00:00:00\nFILE \"track1.wav\" WAVE\n"
                       "    INDEX 01 00:00:00\n"),
        std::string::npos)
        << cue;

    // Off by default: the log says what was left out, the cue sheet leaves it out.
    const VerifiedRipResult without = rip(ReadMode::Burst);
    // Without hiddenAudio, only tracks 1 to 3 are ripped.
    EXPECT_EQ(without.tracks.size(), 3u);
    EXPECT_NE(readText(without.logPath).find("before track 1 (not ripped)"), std::string::npos);
    EXPECT_EQ(readText(without.cuePath).find("HIDDEN_AUDIO"), std::string::npos);
}

// Both the plain pipeline and a verified rip must write the 40 hidden sectors to "00 Hidden
// audio.wav".
TEST_F(HiddenAudioRips, CommandLineTakesItWithHtoa)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    const std::string folder = (out.path() / "cli").string();
    const std::string rip = "rip D all --format wav --overwrite --out " + folder + " --htoa";
    const auto hidden = verifytest::slice(truth, 0, 40);
    // Like pcmAt, but for the file name the CLI uses, in its own subfolder.
    auto ripped = [&] {
        const auto bytes = testsupport::readFile(folder + "/00 Hidden audio.wav");
        return std::vector<uint8_t>(bytes.begin() + std::min<size_t>(44, bytes.size()), bytes.end());
    };
    EXPECT_EQ(cli(rip), 0) << output; // the plain pipeline
    EXPECT_TRUE(ripped() == hidden);
    EXPECT_EQ(cli(rip + " --mode burst"), 0) << output; // a verified rip
    EXPECT_NE(output.find("track  0  00 Hidden audio.wav"), std::string::npos) << output;
    EXPECT_NE(output.find("not part of AccurateRip (hidden audio)"), std::string::npos) << output;
    EXPECT_TRUE(ripped() == hidden);
}

} // namespace

// The emulated drive under libcdio's own Linux driver and libcdio-paranoia, in this process: what they
// read from it must be what the generated disc holds, and its faults and states must show as a drive's.
#include "emulated_drive.h"

#include "discgen.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/mmc.h>
#include <cdio/mmc_hl_cmds.h>
#include <cdio/mmc_ll_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using discgen::Kind;
using discgen::Sound;
using discgen::TrackSpec;
using emutest::EmulatedDrive;
using emutest::kDevice;
using testsupport::ScopedTempDir;

struct CdioCloser {
    void operator()(CdIo_t* p) const { cdio_destroy(p); }
};
using Cdio = std::unique_ptr<CdIo_t, CdioCloser>;

Cdio openDrive()
{
    return Cdio(cdio_open(kDevice, DRIVER_DEVICE));
}

std::string text(char* owned)
{
    std::string out = owned ? owned : "";
    cdio_free(owned);
    return out;
}

// The sense key, ASC and ASCQ of libcdio's last command, as one number 0xKKAAQQ.
int lastSense(CdIo_t* cdio)
{
    cdio_mmc_request_sense_t* sense = nullptr;
    const int n = mmc_last_cmd_sense(cdio, &sense);
    if (n <= 0 || !sense)
        return 0;
    const int value = sense->sense_key << 16 | sense->asc << 8 | sense->ascq;
    std::free(sense);
    return value;
}

// One READ CD of audio, optionally with C2 pointers (294 bytes after each sector).
struct Read {
    bool ok = false;
    std::vector<uint8_t> data, c2;
};
Read readCd(CdIo_t* cdio, uint32_t lba, bool c2 = false)
{
    Read r;
    const uint16_t size = c2 ? 2352 + 294 : 2352;
    std::vector<uint8_t> buffer(size);
    r.ok = mmc_read_cd(cdio, buffer.data(), static_cast<lsn_t>(lba), 1, false, false, 0, true, false,
               c2 ? 1 : 0, 0, size, 1)
        == DRIVER_OP_SUCCESS;
    r.data.assign(buffer.begin(), buffer.begin() + 2352);
    if (c2)
        r.c2.assign(buffer.begin() + 2352, buffer.end());
    return r;
}

std::vector<uint8_t> expected(const discgen::Image& disc, uint32_t lba)
{
    std::vector<uint8_t> out(discgen::kSectorSize);
    discgen::expectedSector(disc, lba, out.data());
    return out;
}

bool allZero(const std::vector<uint8_t>& v)
{
    return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 0; });
}

int bcd(uint8_t v)
{
    return (v >> 4) * 10 + (v & 15);
}

// ---- The table of contents libcdio reads equals the generated disc's -----------------------------

struct TocCase {
    const char* name;
    std::vector<TrackSpec> tracks;
    bool secondSession; // the last track opens a second session (an enhanced CD)
    discmode_t mode;
};

TEST(EmulatedDrive, TableOfContentsIsTheDiscsForEveryKindOfDisc)
{
    const TocCase cases[] = {
        { "audio", { { Kind::Audio, 300 }, { Kind::Audio, 200 }, { Kind::Audio, 100 } }, false,
            CDIO_DISC_MODE_CD_DA },
        { "pregaps and hidden track one audio",
            { { Kind::Audio, 300, 150 }, { Kind::Audio, 200, 75 }, { Kind::Audio, 100, 0, 150 } }, false,
            CDIO_DISC_MODE_CD_DA },
        // libcdio names the disc after the lead-in's first track (point A0), as drives report it.
        { "data first", { { Kind::Mode1, 300 }, { Kind::Audio, 200, 150 }, { Kind::Audio, 100 } }, false,
            CDIO_DISC_MODE_CD_DATA },
        { "data only", { { Kind::Mode1, 400 } }, false, CDIO_DISC_MODE_CD_DATA },
        { "enhanced", { { Kind::Audio, 300 }, { Kind::Audio, 200 }, { Kind::Mode1, 500 } }, true,
            CDIO_DISC_MODE_CD_DA },
    };
    for (const TocCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        const auto disc = discgen::writeImage(dir.path().string(), "disc", c.tracks);
        std::vector<uint32_t> starts = disc.trackStart;
        uint32_t leadout = disc.leadout;
        if (c.secondSession) {
            std::string cue = testsupport::readText(disc.cue);
            const std::string last
                = "  TRACK " + std::string(c.tracks.size() < 10 ? "0" : "") + std::to_string(c.tracks.size());
            cue.insert(cue.find(last), "  REM SESSION 02\n");
            testsupport::writeFile(disc.cue, cue);
            starts.back() += 11400;
            leadout += 11400;
        }
        const EmulatedDrive drive(disc.cue);
        const Cdio cdio = openDrive();
        ASSERT_TRUE(cdio);
        ASSERT_EQ(cdio_get_first_track_num(cdio.get()), 1);
        ASSERT_EQ(cdio_get_num_tracks(cdio.get()), c.tracks.size());
        for (size_t t = 0; t < c.tracks.size(); ++t) {
            const auto number = static_cast<track_t>(t + 1);
            EXPECT_EQ(cdio_get_track_lsn(cdio.get(), number), static_cast<lsn_t>(starts[t]))
                << "track " << t + 1;
            EXPECT_EQ(cdio_get_track_format(cdio.get(), number) == TRACK_FORMAT_AUDIO,
                c.tracks[t].kind == Kind::Audio);
        }
        EXPECT_EQ(cdio_get_track_lsn(cdio.get(), CDIO_CDROM_LEADOUT_TRACK), static_cast<lsn_t>(leadout));
        EXPECT_EQ(cdio_get_disc_last_lsn(cdio.get()), static_cast<lsn_t>(leadout));
        EXPECT_EQ(cdio_get_discmode(cdio.get()), c.mode);
        lsn_t lastSession = -1;
        ASSERT_EQ(cdio_get_last_session(cdio.get(), &lastSession), DRIVER_OP_SUCCESS);
        // The sr driver says 0 unless the last session starts after track 1.
        EXPECT_EQ(lastSession, c.secondSession ? static_cast<lsn_t>(starts.back()) : 0);
    }
}

// ---- Identity, catalogue number, ISRCs, CD-Text --------------------------------------------------

TEST(EmulatedDrive, NamesItselfAndReadsCatalogueIsrcsAndCdText)
{
    ScopedTempDir dir;
    discgen::Options options;
    options.catalog = "0724349691121";
    options.title = "Emulated Album";
    options.performer = "The Emulators";
    TrackSpec one { Kind::Audio, 300 }, two { Kind::Audio, 200, 75 }, three { Kind::Audio, 100 };
    one.isrc = "GBAYE6700012";
    one.title = "Opening";
    // libcdio 2.1 skips an empty CD-Text string without counting its track, so every track here has
    // a performer (a real disc with gaps in its text is read wrongly by libcdio's parser).
    one.performer = "The Emulators";
    three.performer = "The Emulators";
    two.isrc = "USRC17607839";
    two.title = "Middle Piece";
    two.performer = "Guest";
    three.title = "End";
    const auto disc = discgen::writeImage(dir.path().string(), "disc", { one, two, three }, options);
    const EmulatedDrive drive(disc.cue, "vendor = PLEXTOR\nmodel = DVDR   PX-716A\nrevision = 1.11");
    const Cdio cdio = openDrive();
    ASSERT_TRUE(cdio);

    // INQUIRY's fields come padded with blanks to their fixed widths, and libcdio keeps the blanks.
    cdio_hwinfo_t hw {};
    ASSERT_TRUE(cdio_get_hwinfo(cdio.get(), &hw));
    EXPECT_STREQ(hw.psz_vendor, "PLEXTOR ");
    EXPECT_STREQ(hw.psz_model, "DVDR   PX-716A  ");
    EXPECT_STREQ(hw.psz_revision, "1.11");

    EXPECT_EQ(text(cdio_get_mcn(cdio.get())), "0724349691121");
    EXPECT_EQ(text(cdio_get_track_isrc(cdio.get(), 1)), "GBAYE6700012");
    EXPECT_EQ(text(cdio_get_track_isrc(cdio.get(), 2)), "USRC17607839");
    EXPECT_EQ(text(cdio_get_track_isrc(cdio.get(), 3)), "");

    cdtext_t* cdtext = cdio_get_cdtext(cdio.get());
    ASSERT_NE(cdtext, nullptr);
    auto field = [&](cdtext_field_t f, track_t t) {
        const char* v = cdtext_get_const(cdtext, f, t);
        return std::string(v ? v : "");
    };
    EXPECT_EQ(field(CDTEXT_FIELD_TITLE, 0), "Emulated Album");
    EXPECT_EQ(field(CDTEXT_FIELD_PERFORMER, 0), "The Emulators");
    EXPECT_EQ(field(CDTEXT_FIELD_TITLE, 1), "Opening");
    EXPECT_EQ(field(CDTEXT_FIELD_TITLE, 2), "Middle Piece");
    EXPECT_EQ(field(CDTEXT_FIELD_PERFORMER, 2), "Guest");
    EXPECT_EQ(field(CDTEXT_FIELD_TITLE, 3), "End");

    // A disc without codes or text: empty answers, no CD-Text at all.
    ScopedTempDir plainDir;
    const auto plain = discgen::writeImage(plainDir.path().string(), "plain", { { Kind::Audio, 100 } });
    const EmulatedDrive plainDrive(plain.cue);
    const Cdio plainCdio = openDrive();
    ASSERT_TRUE(plainCdio);
    EXPECT_EQ(text(cdio_get_mcn(plainCdio.get())), "");
    EXPECT_EQ(text(cdio_get_track_isrc(plainCdio.get(), 1)), "");
    EXPECT_EQ(cdio_get_cdtext(plainCdio.get()), nullptr);
}

// ---- Audio as the drive reads it: the disc's samples, moved by its read offset --------------------

TEST(EmulatedDrive, AudioReadsAreTheDiscShiftedByTheReadOffset)
{
    ScopedTempDir dir;
    const auto disc = discgen::writeImage(
        dir.path().string(), "disc", { { Kind::Audio, 40, 10 }, { Kind::Audio, 30 }, { Kind::Mode1, 20 } });
    // The disc's audio as one stream of samples; the data track and the world outside read as zeros.
    std::vector<uint8_t> stream;
    const uint32_t audioEnd = disc.trackStart[2];
    for (uint32_t lba = 0; lba < audioEnd; ++lba) {
        const auto s = expected(disc, lba);
        stream.insert(stream.end(), s.begin(), s.end());
    }
    for (const int offset : { 0, 6, -30, 667, -1164 }) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        const EmulatedDrive drive(disc.cue, "offset = " + std::to_string(offset));
        const Cdio cdio = openDrive();
        ASSERT_TRUE(cdio);
        std::vector<uint8_t> got(static_cast<size_t>(audioEnd) * 2352);
        ASSERT_EQ(cdio_read_audio_sectors(cdio.get(), got.data(), 0, audioEnd), DRIVER_OP_SUCCESS);
        // Read sample j is the disc's sample j - offset.
        for (size_t j = 0; j < got.size() / 4; ++j) {
            const auto source = static_cast<int64_t>(j) - offset;
            uint8_t want[4] = {};
            if (source >= 0 && static_cast<size_t>(source) < stream.size() / 4)
                std::memcpy(want, &stream[static_cast<size_t>(source) * 4], 4);
            ASSERT_EQ(std::memcmp(&got[j * 4], want, 4), 0) << "sample " << j;
        }
        // Audio reads stop at the data track, as a drive refuses CD-DA reads of data sectors.
        std::vector<uint8_t> data(2352);
        EXPECT_NE(cdio_read_audio_sectors(cdio.get(), data.data(), audioEnd, 1), DRIVER_OP_SUCCESS);
        EXPECT_EQ(lastSense(cdio.get()), 0x056400);
    }
}

// ---- The Q sub-channel: track, index and times; the catalogue number and ISRC frames --------------

TEST(EmulatedDrive, QSubchannelTellsTrackIndexTimesAndCodes)
{
    ScopedTempDir dir;
    discgen::Options options;
    options.catalog = "4006381333931";
    TrackSpec one { Kind::Audio, 300, 120 }, two { Kind::Audio, 200, 75 };
    two.isrc = "DEA621000001";
    const auto disc = discgen::writeImage(dir.path().string(), "disc", { one, two }, options);
    const EmulatedDrive drive(disc.cue);
    const Cdio cdio = openDrive();
    ASSERT_TRUE(cdio);
    auto q = [&](uint32_t lba) {
        std::vector<uint8_t> buffer(2352 + 16);
        EXPECT_EQ(mmc_read_cd(cdio.get(), buffer.data(), static_cast<lsn_t>(lba), 1, false, false, 0, true,
                      false, 0, 2, 2352 + 16, 1),
            DRIVER_OP_SUCCESS);
        return std::vector<uint8_t>(buffer.begin() + 2352, buffer.end());
    };
    struct Want {
        uint32_t lba;
        int track, index, relative;
    };
    const uint32_t two00 = disc.trackStart[1] - 75;
    // The hidden audio before track 1 is its INDEX 00; times count down to INDEX 01.
    for (const Want& w : { Want { 0, 1, 0, 120 }, Want { 119, 1, 0, 1 }, Want { 120, 1, 1, 0 },
             Want { 121, 1, 1, 1 }, Want { two00, 2, 0, 75 }, Want { disc.trackStart[1], 2, 1, 0 },
             Want { disc.leadout - 1, 2, 1, 199 } }) {
        SCOPED_TRACE("sector " + std::to_string(w.lba));
        const auto s = q(w.lba);
        EXPECT_EQ(s[0] & 0x0F, 1); // ADR 1: position
        EXPECT_EQ(bcd(s[1]), w.track);
        EXPECT_EQ(bcd(s[2]), w.index);
        EXPECT_EQ((bcd(s[3]) * 60 + bcd(s[4])) * 75 + bcd(s[5]), w.relative);
        EXPECT_EQ((bcd(s[7]) * 60 + bcd(s[8])) * 75 + bcd(s[9]), static_cast<int>(w.lba) + 150);
    }
    // Some frames carry the catalogue number (ADR 2) and, in a track with one, the ISRC (ADR 3).
    const auto mcn = q(150);
    EXPECT_EQ(mcn[0] & 0x0F, 2);
    EXPECT_EQ(mcn[1], 0x40);
    EXPECT_EQ(mcn[2], 0x06);
    EXPECT_EQ(mcn[7], 0x10);
    const auto isrc = q(disc.trackStart[1] + (125 - disc.trackStart[1] % 100) % 100);
    EXPECT_EQ(isrc[0] & 0x0F, 3);
    EXPECT_EQ(isrc[1] >> 2, 'D' - 'A' + 0x11);
}

// ---- Faults: unreadable, C2-flagged, silently wrong, wrong only at first; the cache --------------

TEST(EmulatedDrive, FaultsShowAsTheDescriptionSays)
{
    ScopedTempDir dir;
    const auto disc
        = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 100, 0, 0, Sound::Tone } });
    const uint32_t s = 40;
    const auto right = expected(disc, s);
    struct Case {
        const char* settings;
        // Per read: 'r' right, 'x' unreadable, 'c' wrong with C2 flags, 'w' wrong without them.
        const char* reads;
    };
    const Case cases[] = {
        { "unreadable = 40", "xxx" }, { "unreadable = 38-42:1", "xrr" }, { "c2error = 40:1", "crr" },
        { "c2error = 40", "ccc" }, { "c2error = 40\nc2 = no", "www" }, // asked without C2 pointers below
        { "flaky = 40:2", "wwr" }, { "jitter = 40", "www" },
        { "jitter = 40:1\ncache = 8", "www" }, // the cache hides the repair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const EmulatedDrive drive(disc.cue, c.settings);
        const Cdio cdio = openDrive();
        ASSERT_TRUE(cdio);
        const bool c2 = std::string(c.settings).find("c2 = no") == std::string::npos;
        std::vector<std::vector<uint8_t>> wrong;
        for (const char* r = c.reads; *r; ++r) {
            SCOPED_TRACE("read " + std::to_string(r - c.reads + 1));
            const Read got = readCd(cdio.get(), s, c2);
            if (*r == 'x') {
                EXPECT_FALSE(got.ok);
                EXPECT_EQ(lastSense(cdio.get()), 0x031100);
                continue;
            }
            ASSERT_TRUE(got.ok);
            EXPECT_EQ(got.data == right, *r == 'r');
            if (c2) {
                EXPECT_EQ(allZero(got.c2), *r != 'c');
            }
            if (*r == 'w' && std::string(c.settings).find("cache") == std::string::npos) {
                // Silently wrong reads differ from each other, so a second pass can tell.
                for (const auto& before : wrong)
                    EXPECT_NE(got.data, before);
                wrong.push_back(got.data);
            }
        }
    }
}

TEST(EmulatedDrive, CacheReturnsWhatWasReadUntilOtherSectorsPushItOut)
{
    ScopedTempDir dir;
    const auto disc
        = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 100, 0, 0, Sound::Tone } });
    const EmulatedDrive drive(disc.cue, "flaky = 40:1\ncache = 8");
    const Cdio cdio = openDrive();
    ASSERT_TRUE(cdio);
    const Read first = readCd(cdio.get(), 40);
    EXPECT_NE(first.data, expected(disc, 40));
    EXPECT_EQ(readCd(cdio.get(), 40).data, first.data); // from the cache: the same wrong bytes
    for (uint32_t other = 60; other < 68; ++other)
        readCd(cdio.get(), other);
    EXPECT_EQ(readCd(cdio.get(), 40).data, expected(disc, 40)); // read again from the disc
    EXPECT_EQ(emutest::countLines(drive.log(), "READ CD 40 1"), 3u);
}

TEST(EmulatedDrive, C2PointersAreRefusedByADriveWithout)
{
    ScopedTempDir dir;
    const auto disc = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 100 } });
    const EmulatedDrive drive(disc.cue, "c2 = no");
    const Cdio cdio = openDrive();
    ASSERT_TRUE(cdio);
    EXPECT_FALSE(readCd(cdio.get(), 10, true).ok);
    EXPECT_EQ(lastSense(cdio.get()), 0x052400);
    EXPECT_TRUE(readCd(cdio.get(), 10, false).ok);
}

// ---- Commands a drive does not know; reading past the end ----------------------------------------

TEST(EmulatedDrive, UnknownCommandsAndBadAddressesGetCheckCondition)
{
    ScopedTempDir dir;
    const auto disc = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 100 } });
    const EmulatedDrive drive(disc.cue);
    const Cdio cdio = openDrive();
    ASSERT_TRUE(cdio);
    mmc_cdb_t cdb {};
    cdb.field[0] = 0xAD; // READ DISC STRUCTURE: DVD only
    uint8_t buffer[64];
    EXPECT_NE(
        mmc_run_cmd(cdio.get(), 1000, &cdb, SCSI_MMC_DATA_READ, sizeof buffer, buffer), DRIVER_OP_SUCCESS);
    EXPECT_EQ(lastSense(cdio.get()), 0x052000);
    EXPECT_FALSE(readCd(cdio.get(), 100).ok);
    EXPECT_EQ(lastSense(cdio.get()), 0x052100);
}

// ---- Tray and medium: changed while the program runs --------------------------------------------

int driveStatus()
{
    const int fd = ::open(kDevice, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    ::close(fd);
    return status;
}

TEST(EmulatedDrive, TrayAndMediumFollowTheDescriptionAndEject)
{
    ScopedTempDir dir;
    const auto disc = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 100 } });
    EmulatedDrive drive(disc.cue);
    EXPECT_EQ(driveStatus(), CDS_DISC_OK);
    drive.set("tray", "open");
    EXPECT_EQ(driveStatus(), CDS_TRAY_OPEN);
    {
        const Cdio cdio = openDrive(); // a drive opens without a disc ...
        ASSERT_TRUE(cdio);
        EXPECT_EQ(cdio_get_num_tracks(cdio.get()), CDIO_INVALID_TRACK); // ... but has nothing to tell
    }
    drive.set("tray", "closed");
    drive.set("media", "absent");
    EXPECT_EQ(driveStatus(), CDS_NO_DISC);
    EXPECT_LT(::open(kDevice, O_RDONLY), 0); // without O_NONBLOCK the driver wants a disc
    EXPECT_EQ(errno, ENOMEDIUM);
    drive.set("media", "present");
    EXPECT_EQ(driveStatus(), CDS_DISC_OK);

    // Eject: refused while a program holds the tray locked, then the tray opens and says so.
    const Cdio cdio = openDrive();
    ASSERT_TRUE(cdio);
    mmc_cdb_t lock {}, eject {};
    lock.field[0] = 0x1E;
    lock.field[4] = 1;
    eject.field[0] = 0x1B;
    eject.field[4] = 2;
    ASSERT_EQ(mmc_run_cmd(cdio.get(), 1000, &lock, SCSI_MMC_DATA_NONE, 0, nullptr), DRIVER_OP_SUCCESS);
    EXPECT_NE(mmc_run_cmd(cdio.get(), 1000, &eject, SCSI_MMC_DATA_NONE, 0, nullptr), DRIVER_OP_SUCCESS);
    EXPECT_EQ(lastSense(cdio.get()), 0x055302);
    EXPECT_EQ(drive.setting("tray"), "closed");
    EXPECT_EQ(mmc_eject_media(cdio.get()), DRIVER_OP_SUCCESS); // libcdio allows removal first
    EXPECT_EQ(drive.setting("tray"), "open");
    EXPECT_EQ(driveStatus(), CDS_TRAY_OPEN);
}

// ---- libcdio-paranoia reads the disc exactly; reading takes the drive's time ---------------------

TEST(EmulatedDrive, ParanoiaReadsTheDiscExactly)
{
    ScopedTempDir dir;
    const auto disc = discgen::writeImage(dir.path().string(), "disc",
        { { Kind::Audio, 300, 0, 0, Sound::Tone }, { Kind::Audio, 200, 0, 0, Sound::Hashed } });
    const EmulatedDrive drive(disc.cue);
    CdIo_t* cdio = cdio_open(kDevice, DRIVER_DEVICE);
    ASSERT_NE(cdio, nullptr);
    cdrom_drive_t* d = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(cdio_cddap_open(d), 0);
    EXPECT_EQ(d->bigendianp, 0); // it found the byte order from the tone
    cdrom_paranoia_t* p = cdio_paranoia_init(d);
    cdio_paranoia_modeset(p, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    cdio_paranoia_seek(p, 0, SEEK_SET);
    for (uint32_t lba = 0; lba < disc.leadout; ++lba) {
        const int16_t* got = cdio_paranoia_read_limited(p, nullptr, 5);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(std::memcmp(got, expected(disc, lba).data(), 2352), 0) << "sector " << lba;
    }
    cdio_paranoia_free(p);
    cdio_cddap_close(d);
}

TEST(EmulatedDrive, ReadingTakesAtLeastTheDrivesTime)
{
    ScopedTempDir dir;
    const auto disc = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 200 } });
    const EmulatedDrive drive(disc.cue, "speed = 750"); // 10x
    const Cdio cdio = openDrive();
    ASSERT_TRUE(cdio);
    std::vector<uint8_t> buffer(25 * 2352);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t lba = 0; lba < 150; lba += 25)
        ASSERT_EQ(cdio_read_audio_sectors(cdio.get(), buffer.data(), static_cast<lsn_t>(lba), 25),
            DRIVER_OP_SUCCESS);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

} // namespace

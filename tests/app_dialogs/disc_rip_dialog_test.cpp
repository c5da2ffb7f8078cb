// The whole-disc rip in the GUI: the options' ripping section, which rips take the whole-disc way, FLAC
// and parallel MP3 rips through the rip dialog with every tag of the disc's record, and the end report's
// verification results against an AccurateRip server of our own on 127.0.0.1.
#include "Option.h"
#include "RipReport.h"
#include "dialog_test_support.h"
#include "loopback_server.h"
#include "verify/disc_ids.h"
#include "verify/track_checksums.h"
#include "verify_disc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using dialogtest::pressAndRun;
using dialogtest::RowList;

// Reads one tag of a ripped file through the engine's tag reader; "(none)" stands both for a file
// that could not be read and for a field it lacks, so an expected value never matches either case
// and a null result is never turned into a string.
std::string field(const QString& file, const char* name)
{
    const TagSetPtr tags(VLRDLL_Tags_Read(QFile::encodeName(file).constData()));
    const char* value = tags ? VLRDLL_Tags_Get(tags.get(), name) : nullptr;
    return value ? value : "(none)";
}

// Only the plain sequential burst settings with an MP3 or WAV command keep the per-track way; each
// case changes one setting (parallel, VBR, FLAC command, secure read, offset, hidden track) and
// that alone turns wholeDisc on. The FLAC format under an MP3 command stays per-track, so the
// command's kind, not the stored format, picks FLAC.
TEST(RipPlan, OnlyPlainSequentialBurstRipsKeepThePerTrackCommands)
{
    RipSettings sequential;
    sequential.parallel = false;
    sequential.readMode = VLR_READ_BURST;
    // Copies the sequential burst baseline and applies one change, so each case differs from the
    // baseline in exactly one setting.
    const auto with = [&](auto change) {
        RipSettings s = sequential;
        change(s);
        return s;
    };
    const struct {
        const char* name;
        RipKind kind;
        RipSettings settings;
        bool wholeDisc;
        int32_t format;
        int32_t quality;
    } cases[] = {
        { "mp3 cbr sequential burst", RipKind::Mp3, sequential, false, VLR_DISC_FORMAT_MP3_CBR, 0 },
        { "wav sequential burst", RipKind::Wav, sequential, false, VLR_DISC_FORMAT_WAV, 0 },
        { "parallel", RipKind::Mp3, with([](RipSettings& s) { s.parallel = true; }), true,
            VLR_DISC_FORMAT_MP3_CBR, 0 },
        { "vbr", RipKind::Mp3, with([](RipSettings& s) {
             s.format = RipFormat::Mp3Vbr;
             s.vbrQuality = 4;
         }),
            true, VLR_DISC_FORMAT_MP3_VBR, 4 },
        { "flac command", RipKind::Flac, sequential, true, VLR_DISC_FORMAT_FLAC, 5 },
        { "flac format, mp3 command", RipKind::Mp3, with([](RipSettings& s) { s.format = RipFormat::Flac; }),
            false, VLR_DISC_FORMAT_MP3_CBR, 0 },
        { "secure", RipKind::Wav, with([](RipSettings& s) { s.readMode = VLR_READ_SECURE; }), true,
            VLR_DISC_FORMAT_WAV, 0 },
        { "offset", RipKind::Wav, with([](RipSettings& s) { s.readOffset = 6; }), true, VLR_DISC_FORMAT_WAV,
            0 },
        { "hidden track", RipKind::Wav, with([](RipSettings& s) { s.hiddenTrack = true; }), true,
            VLR_DISC_FORMAT_WAV, 0 },
    };
    for (const auto& c : cases) {
        const RipPlan plan = PlanRip(c.kind, c.settings);
        EXPECT_EQ(plan.wholeDisc, c.wholeDisc) << c.name;
        EXPECT_EQ(plan.discFormat, c.format) << c.name;
        // Quality follows the plan's format: the VBR case carries its quality 4, the FLAC command
        // case 5 from settings left untouched, and the CBR and WAV cases 0.
        EXPECT_EQ(plan.quality, c.quality) << c.name;
        // jobs depends only on parallel: 0 for a parallel rip, 1 for a sequential one, whatever
        // else is set.
        EXPECT_EQ(plan.jobs, c.settings.parallel ? 0u : 1u) << c.name;
    }
}

struct RipOptions : ::testing::Test {
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;

    // The zero-delay timer fires only once exec's event loop is running, so act works on the shown
    // dialog and the click on FlatButton1 then ends the loop; the expected result 1 is the
    // accepted dialog.
    void okWith(const std::function<void(TfmOptions&)>& act)
    {
        TfmOptions dialog(nullptr);
        QTimer::singleShot(0, &dialog, [&] {
            act(dialog);
            dialog.FlatButton1->click();
        });
        EXPECT_EQ(dialog.exec(), 1);
    }
};

TEST_F(RipOptions, DefaultsShowAndEveryValueSurvivesOkAndReopening)
{
    okWith([](TfmOptions& d) {
        TRipOptionsBox& r = d.Rip;
        EXPECT_EQ(r.ComboFormat->currentData().toInt(), int(RipFormat::Mp3Cbr));
        EXPECT_FALSE(r.ComboQuality->isEnabled()) << "the slider sets the constant rate";
        EXPECT_TRUE(r.CheckParallel->isChecked());
        EXPECT_EQ(r.ComboReadMode->currentData().toInt(), VLR_READ_VERIFY) << "the engine's default";
        EXPECT_EQ(r.SpinOffset->value(), 0);
        EXPECT_FALSE(r.CheckId3v1->isChecked());
        EXPECT_FALSE(r.CheckHiddenTrack->isChecked());
        // VBR V4, then FLAC level 8, then back: each format keeps its own choice.
        r.ComboFormat->setCurrentIndex(r.ComboFormat->findData(int(RipFormat::Mp3Vbr)));
        // VBR shows its own stored quality, 2 by default; index 4 set next gives data 4, which the
        // switch back and the saved settings confirm.
        EXPECT_EQ(r.ComboQuality->currentData().toInt(), 2);
        r.ComboQuality->setCurrentIndex(4);
        r.ComboFormat->setCurrentIndex(r.ComboFormat->findData(int(RipFormat::Flac)));
        // FLAC shows its default level 5 rather than the VBR choice just made, so each format's
        // quality is kept apart.
        EXPECT_EQ(r.ComboQuality->currentData().toInt(), 5);
        r.ComboQuality->setCurrentIndex(8);
        r.ComboFormat->setCurrentIndex(r.ComboFormat->findData(int(RipFormat::Mp3Vbr)));
        EXPECT_EQ(r.ComboQuality->currentData().toInt(), 4);
        r.CheckParallel->setChecked(false);
        r.ComboReadMode->setCurrentIndex(r.ComboReadMode->findData(VLR_READ_SECURE));
        r.SpinOffset->setValue(-30);
        r.CheckId3v1->setChecked(true);
        r.CheckHiddenTrack->setChecked(true);
    });
    // Only OK persists: the saved settings hold the VBR quality and also the FLAC level picked
    // while FLAC was shown, although the dialog ended on VBR.
    const RipSettings saved = ReadRipSettings();
    EXPECT_EQ(saved.format, RipFormat::Mp3Vbr);
    EXPECT_EQ(saved.vbrQuality, 4);
    EXPECT_EQ(saved.flacLevel, 8);
    EXPECT_FALSE(saved.parallel);
    EXPECT_EQ(saved.readMode, VLR_READ_SECURE);
    EXPECT_EQ(saved.readOffset, -30);
    EXPECT_TRUE(saved.hiddenTrack);
    // ID3v1 belongs to the tag settings, not the rip settings, and TagFlags turns it into the
    // engine's VLR_TAG_ID3V1 bit.
    EXPECT_TRUE(ReadTagSettings().id3v1);
    EXPECT_NE(ReadTagSettings().TagFlags() & VLR_TAG_ID3V1, 0u);

    // Reopening loads the stored values back into the controls; switching to FLAC then shows level
    // 8, the level stored on the first OK.
    okWith([](TfmOptions& d) {
        TRipOptionsBox& r = d.Rip;
        EXPECT_EQ(r.ComboFormat->currentData().toInt(), int(RipFormat::Mp3Vbr));
        EXPECT_EQ(r.ComboQuality->currentData().toInt(), 4);
        EXPECT_FALSE(r.CheckParallel->isChecked());
        EXPECT_EQ(r.ComboReadMode->currentData().toInt(), VLR_READ_SECURE);
        EXPECT_EQ(r.SpinOffset->value(), -30);
        EXPECT_TRUE(r.CheckId3v1->isChecked());
        EXPECT_TRUE(r.CheckHiddenTrack->isChecked());
        r.ComboFormat->setCurrentIndex(r.ComboFormat->findData(int(RipFormat::Flac)));
        EXPECT_EQ(r.ComboQuality->currentData().toInt(), 8);
    });
    EXPECT_EQ(ReadRipSettings().format, RipFormat::Flac);
    // Neither run raised a message box.
    EXPECT_TRUE(boxes.boxes.empty());
}

// Each stored value lies outside what ReadRipSettings accepts, and each falls back to its own
// default on its own, rather than the whole set being dropped.
TEST_F(RipOptions, StoredValuesOutOfRangeFallBackToTheDefaults)
{
    WriteNumber(7, kRipFormatValue);
    WriteNumber(10, kVbrQualityValue);
    WriteNumber(-1, kFlacLevelValue);
    WriteNumber(3, kReadModeValue);
    WriteNumber(5000, kReadOffsetValue);
    const RipSettings s = ReadRipSettings();
    EXPECT_EQ(s.format, RipFormat::Mp3Cbr);
    EXPECT_EQ(s.vbrQuality, 2);
    EXPECT_EQ(s.flacLevel, 5);
    EXPECT_EQ(s.readMode, VLR_READ_VERIFY);
    EXPECT_EQ(s.readOffset, 0);
}

// Track rows with a disc record behind them, as the main window hands them over.
class RecordRows : public RowList {
public:
    // Hands out a copy made by VLRDLL_Disc_Copy rather than the fixture's record, which stays held
    // by the shared_ptr below.
    VLR_DISC* CopyDiscRecord() const override { return VLRDLL_Disc_Copy(record.get()); }
    std::shared_ptr<VLR_DISC> record;
};

// A three-track disc with its record, an AccurateRip server that knows it, and an output folder.
struct WholeDiscRip : ::testing::Test {
    WholeDiscRip()
    {
        // The stored default is verify mode; storing burst leaves the other settings, such as the
        // default parallel rip or the FLAC command, to send these rips the whole-disc way, as
        // PlanRip's table shows.
        WriteNumber(VLR_READ_BURST, kReadModeValue);
        const std::vector<uint32_t> sectors { 60, 50, 40 };
        rows = RecordRows();
        // All three rows are ticked, titled "Song 1" to "Song 3" and numbered 1 to 3, matching the
        // record's track titles below.
        for (uint32_t t = 1; t <= 3; ++t)
            rows.rows.push_back({ true, QStringLiteral("Song %1").arg(t), t });
        // The deleter hands the record to VLRDLL_Disc_Free once the last shared_ptr holding it is
        // gone.
        rows.record.reset(VLRDLL_Disc_Blank('D'), [](VLR_DISC* d) { VLRDLL_Disc_Free(d); });
        VLR_DISC* r = rows.record.get();
        VLRDLL_Disc_Set(r, "album", "Tide Lines");
        VLRDLL_Disc_Set(r, "albumartist", "The Testers");
        VLRDLL_Disc_Set(r, "year", "2024");
        VLRDLL_Disc_Set(r, "genre", "Ambient");
        for (int i = 0; i < 3; ++i)
            VLRDLL_Disc_SetTrack(r, i, "title", QStringLiteral("Song %1").arg(i + 1).toUtf8().constData());
        // Only track 2 (index 1) has its own artist and ISRC; the FLAC test expects that file
        // under the guest's folder, while its album artist stays The Testers.
        VLRDLL_Disc_SetTrack(r, 1, "artist", "Guest");
        VLRDLL_Disc_SetTrack(r, 1, "isrc", "USRC17607839");
        // disc is a member, built before this body runs, so its image already exists when the
        // checksums are made from it.
        serveChecksums();
    }

    // Builds the AccurateRip answer for the generated disc from its own PCM, so the engine's
    // lookup finds the true checksums for tracks 1 and 2.
    void serveChecksums()
    {
        const discgen::Image& image = disc.image();
        const std::vector<uint8_t> truth = verifytest::discPcm(image);
        vlr::verify::DiscLayout layout;
        // Every track is marked as audio, numbered from 1 and starting where the generated image
        // puts it; the leadout closes the last one.
        for (size_t i = 0; i < image.trackStart.size(); ++i)
            layout.tracks.push_back({ static_cast<uint32_t>(i + 1), image.trackStart[i], true });
        layout.leadout = image.leadout;
        const vlr::verify::AccurateRipId id = vlr::verify::accurateRipId(layout);
        // Four bytes, least significant first: 0x01020304 becomes 04 03 02 01.
        const auto le32 = [](uint32_t v) {
            return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
        };
        // The header's first byte is the track count, 3, followed by the two AccurateRip ids and
        // the freedb id, each as four little-endian bytes.
        std::string body = std::string(1, char(3)) + le32(id.id1) + le32(id.id2) + le32(id.freedb);
        for (size_t i = 0; i < 3; ++i) {
            const uint32_t count = vlr::verify::trackSectors(layout, i);
            // The flags mark the disc's first and last tracks, whose edges AccurateRip treats
            // apart; 588 stereo samples fill one 2352-byte sector, so a 60-sector track gives
            // 35280 samples.
            vlr::verify::TrackChecksums sums(i == 0, i == 2, uint64_t { count } * 588);
            const auto pcm = verifytest::slice(truth, layout.tracks[i].start, count);
            sums.feed(pcm.data(), pcm.size());
            // Track 3's entry is wrong: the report must say so.
            body += std::string(1, char(7)) + le32(sums.arV1() ^ (i == 2 ? 1u : 0u)) + le32(sums.frame450());
        }
        // The id's path is the only target the server knows; any other request gets 404, so a
        // lookup under a wrong id finds nothing.
        const std::string path = "/accuraterip/" + id.path();
        server = std::make_unique<lookuptest::LoopbackServer>(lookuptest::httpHandler([path, body](
                                                                                          const std::string&
                                                                                              target) {
            return target == path ? lookuptest::HttpAnswer { 200, body } : lookuptest::HttpAnswer { 404, "" };
        }));
        // The environment variable sends the engine's AccurateRip requests to the loopback port;
        // it is set only once the server exists and is held for the fixture's lifetime.
        url.emplace("VELLORA_ACCURATERIP_URL", "http://127.0.0.1:" + std::to_string(server->port()));
    }

    // Rips in mode through the dialog; the dialog's result.
    int rip(int32_t mode, TfmOutputSelect** keep = nullptr)
    {
        // Each call builds a fresh dialog and frees the previous one, so a pointer returned
        // through keep holds only until the next rip or the fixture's end.
        dialog = std::make_unique<TfmOutputSelect>(nullptr, rows);
        dialog->Mode = mode;
        dialog->Edit1->setText(folder);
        if (keep)
            *keep = dialog.get();
        // Clicks FlatButton2 and returns the dialog's result, mrOk or mrCancel in these tests.
        return pressAndRun(*dialog, dialog->FlatButton2);
    }

    // Decodes one FLAC file with the flac tool into decoded.wav, overwriting an earlier one, and
    // returns the bytes after its 44-byte header.
    std::vector<uint8_t> decodedFlac(const QString& file) const
    {
        const std::string wav = out.file("decoded.wav");
        EXPECT_EQ(testsupport::run("flac -s -d -f -o '" + wav + "' '" + file.toStdString() + "'"), 0);
        auto bytes = testsupport::readFile(wav);
        // std::min keeps a file shorter than the header from moving the iterator past the end;
        // such a file yields an empty vector.
        return { bytes.begin() + std::min<size_t>(44, bytes.size()), bytes.end() };
    }

    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    // Three generated tracks of 60, 50 and 40 sectors, the sizes the audio checks below expect.
    dialogtest::MappedDisc disc { { 60, 50, 40 } };
    std::unique_ptr<lookuptest::LoopbackServer> server;
    std::optional<testsupport::ScopedEnv> url;
    testsupport::ScopedTempDir out;
    // folder needs out, declared above it, since members are built in declaration order.
    QString folder = QString::fromStdString(out.path().string());
    RecordRows rows;
    // Declared last, the dialog is destroyed first, before the rows it was built from and the
    // server it may still query.
    std::unique_ptr<TfmOutputSelect> dialog;
};

TEST_F(WholeDiscRip, FlacFilesHoldTheDiscAndEveryTagOfTheRecord)
{
    TagSettings tags;
    // The paths below show the template at work: track 1 lands at The Testers/Tide Lines/01 Song
    // 1.flac, while track 2, with its own artist, lands under Guest.
    tags.nameTemplate = QStringLiteral("%A/%D/%N %T");
    WriteTagSettings(tags);
    ASSERT_EQ(rip(kRipModeFlac), mrOk);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("CD to FLAC..."));
    const QString album = folder + QStringLiteral("/The Testers/Tide Lines/");
    EXPECT_TRUE(QFile::exists(album + QStringLiteral("01 Song 1.flac")));
    const QString guest = folder + QStringLiteral("/Guest/Tide Lines/02 Song 2.flac");
    ASSERT_TRUE(QFile::exists(guest)) << "a compilation track is filed under its own artist";
    const struct {
        const char* field;
        const char* value;
    } expected[] = { { "title", "Song 2" }, { "artist", "Guest" }, { "albumartist", "The Testers" },
        { "album", "Tide Lines" }, { "year", "2024" }, { "genre", "Ambient" }, { "isrc", "USRC17607839" },
        { "track", "2" }, { "tracktotal", "3" } };
    // Every record field reaches the file, with the track's own fields winning over the disc's and
    // the track count added.
    for (const auto& e : expected)
        EXPECT_EQ(field(guest, e.field), e.value) << e.field;
    EXPECT_EQ(decodedFlac(guest), dialogtest::expectedTrackAudio(2, 50));
    EXPECT_EQ(decodedFlac(album + QStringLiteral("01 Song 1.flac")), dialogtest::expectedTrackAudio(1, 60));

    const DiscRipReport* report = dialog->WholeDiscReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->exitStatus, 4) << "track 3's database entry does not match";
    // The log and the cue go into track 1's folder, not into the guest track's.
    EXPECT_EQ(report->logPath, album + QStringLiteral("rip.log")) << "beside the files";
    EXPECT_TRUE(QFile::exists(album + QStringLiteral("rip.cue")));
    EXPECT_TRUE(QFile::exists(report->logPath));
}

TEST_F(WholeDiscRip, ParallelMp3CarriesTheTagsAndDecodesToTheTrack)
{
    // The parallel default is kept from the stored settings; only the format and VBR quality
    // change.
    RipSettings s = ReadRipSettings();
    s.format = RipFormat::Mp3Vbr;
    s.vbrQuality = 2;
    WriteRipSettings(s);
    TagSettings tags;
    tags.id3v1 = true;
    WriteTagSettings(tags);
    ASSERT_EQ(rip(kRipModeMp3), mrOk);
    // Without a template the file goes straight into the folder under its title, with an
    // upper-case extension.
    const QString file = folder + QStringLiteral("/Song 1.MP3");
    EXPECT_EQ(field(file, "album"), "Tide Lines");
    // Track 1 has no artist of its own, so the album artist fills the artist tag.
    EXPECT_EQ(field(file, "artist"), "The Testers");
    EXPECT_EQ(field(file, "year"), "2024");
    // Gapless: the decoder gives back exactly the track's samples.
    const std::string wav = out.file("decoded.wav");
    ASSERT_EQ(testsupport::run("mpg123 -q -w '" + wav + "' '" + file.toStdString() + "'"), 0);
    // The 44-byte WAV header plus 60 sectors of 2352 bytes, 141164 bytes in all; any padding kept
    // from the encoder would make the file longer.
    EXPECT_EQ(testsupport::readFile(wav).size(), 44u + 60u * 2352u);
    // The ID3v1 tag asked for sits in the last 128 bytes.
    const auto bytes = testsupport::readFile(file.toStdString());
    ASSERT_GT(bytes.size(), 128u);
    EXPECT_EQ(std::string(bytes.end() - 128, bytes.end() - 125), "TAG");
}

TEST_F(WholeDiscRip, EndReportListsEachTracksVerdictAndOffersTheLog)
{
    ASSERT_EQ(rip(kRipModeFlac), mrOk);
    const DiscRipReport* report = dialog->WholeDiscReport();
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->tracks.size(), 3u);
    // Track 1's served checksum matches; track 3's has one bit flipped, so it is not accurate.
    EXPECT_EQ(report->tracks[0].arResult, VLR_AR_ACCURATE);
    EXPECT_EQ(report->tracks[2].arResult, VLR_AR_NOT_ACCURATE);

    TRipReport shown(nullptr, *report);
    // Not a success: no "completed", not in the success colour, and what to do about it.
    EXPECT_EQ(shown.LabelHeading->text(),
        QStringLiteral("The rip finished, but 1 track does not match the AccurateRip database."));
    // The success colour belongs to a clean rip only.
    EXPECT_FALSE(shown.LabelHeading->styleSheet().contains(QStringLiteral("#800080")));
    EXPECT_TRUE(shown.LabelAdvice->text().contains(QStringLiteral("secure read mode")));
    EXPECT_FALSE(shown.LabelAdvice->isHidden());
    ASSERT_EQ(shown.ListTracks->topLevelItemCount(), 3);
    const QTreeWidgetItem* first = shown.ListTracks->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("1"));
    EXPECT_EQ(first->text(1), QStringLiteral("Song 1.flac"));
    // The 7 is the confidence byte the server gives for each track.
    EXPECT_EQ(first->text(2), QStringLiteral("accurate (confidence 7 of 7)"));
    EXPECT_TRUE(shown.ListTracks->topLevelItem(2)->text(2).startsWith(QStringLiteral("not accurate")));
    EXPECT_EQ(shown.EditLog->text(), report->logPath);
    EXPECT_TRUE(shown.ButtonOpenLog->isEnabled());
    const std::string log = testsupport::readText(report->logPath.toStdString());
    EXPECT_NE(log.find("Song 1.flac"), std::string::npos);

    // The read offset is measured on the spot; this disc's tracks are too short for it, which is said.
    ASSERT_FALSE(shown.ButtonFindOffset->isHidden());
    // Each track here is at most 60 sectors, too short for measuring the offset, so the click ends
    // in one error box.
    shown.ButtonFindOffset->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        QStringLiteral("The read offset could not be found: no track of this disc is long enough")))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(boxes.boxes[0].icon, vellora::BoxIcon::Error);
    // The button stays enabled after the failure, so the search can be tried again.
    EXPECT_TRUE(shown.ButtonFindOffset->isEnabled());

    // A clean rip keeps the success heading, without advice or the offset button.
    DiscRipReport clean = *report;
    // Only the copy changes; the first report stays as the rip left it.
    clean.exitStatus = 0;
    for (DiscRipTrackResult& t : clean.tracks)
        t.arResult = VLR_AR_ACCURATE;
    TRipReport good(nullptr, clean);
    EXPECT_EQ(good.LabelHeading->text(), QStringLiteral("Convert completed! "));
    EXPECT_TRUE(good.LabelAdvice->isHidden());
    EXPECT_TRUE(good.ButtonFindOffset->isHidden());
}

// A stop during the whole-disc rip: a track cut short leaves no file (its part is removed), the complete
// ones stay, and the report says which is which.
TEST(WholeDiscStop, TracksCutShortLeaveNoFileAndTheReportSaysWhatIsComplete)
{
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    // A long middle track of 6000 sectors, so the stop lands while the run is still in track 2.
    dialogtest::MappedDisc disc { { 40, 6000, 40 } };
    testsupport::ScopedTempDir out;
    const QString folder = QString::fromStdString(out.path().string());
    RipSettings s = ReadRipSettings();
    s.format = RipFormat::Flac;
    WriteRipSettings(s);
    RowList rows = RowList::musicRows(3);
    TfmOutputSelect dialog(nullptr, rows);
    dialog.Mode = kRipModeFlac;
    dialog.Edit1->setText(folder);
    // The stop is pressed from the gauge's own signal, at a point of the run the test can rely on,
    // not after a timed wait.
    QObject::connect(dialog.FlatGauge1, &QProgressBar::valueChanged, &dialog, [&dialog](int value) {
        if (value >= 20)
            dialog.FlatButton4->click();
    });

    EXPECT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrCancel);

    const DiscRipReport* report = dialog.WholeDiscReport();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->Stopped());
    ASSERT_EQ(report->tracks.size(), 3u);
    EXPECT_EQ(report->tracks[0].status, VLR_TRACK_DONE);
    EXPECT_EQ(report->tracks[1].status, VLR_TRACK_CANCELLED);
    EXPECT_TRUE(report->tracks[1].partialRemoved);
    for (const DiscRipTrackResult& t : report->tracks)
        EXPECT_EQ(QFile::exists(t.path), t.status == VLR_TRACK_DONE) << t.track;
    // No hidden partial file of any track is left in the folder.
    const QStringList hidden
        = QDir(folder).entryList({ QStringLiteral(".*partial*") }, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();

    TRipReport shown(nullptr, *report);
    // The reader goes on to track 3 while track 2 is encoded, so track 3 may be complete too.
    const auto done = std::count_if(report->tracks.begin(), report->tracks.end(),
        [](const DiscRipTrackResult& t) { return t.status == VLR_TRACK_DONE; });
    EXPECT_EQ(shown.LabelHeading->text(),
        QStringLiteral("The rip was stopped: %1 of 3 tracks complete.").arg(done));
    // Row 2 is track 2, whose partial file was removed.
    EXPECT_EQ(shown.ListTracks->topLevelItem(1)->text(2), QStringLiteral("stopped, unfinished file removed"));
    EXPECT_FALSE(shown.LabelAdvice->isHidden());
}

TEST(HiddenTrack, RippedAsTrackZeroBeforeTrackOneWhenAsked)
{
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    testsupport::ScopedTempDir dir, out;
    // 30 sectors of audio before track 1's INDEX 01.
    const discgen::Image image = discgen::writeImage(dir.path().string(), "htoa",
        { { discgen::Kind::Audio, 60, 30, 0 }, { discgen::Kind::Audio, 40, 0, 0 } });
    // Drive D is served from the generated image's cue sheet.
    const testsupport::ScopedEnv drives("VELLORA_DRIVES", "D=" + image.cue);
    const QString folder = QString::fromStdString(out.path().string());
    RipSettings s = ReadRipSettings();
    s.readMode = VLR_READ_BURST;
    // The same disc is ripped without and then with the hidden track; the settings are rewritten
    // before each pass.
    for (const bool hidden : { false, true }) {
        SCOPED_TRACE(hidden);
        s.hiddenTrack = hidden;
        WriteRipSettings(s);
        RowList rows = RowList::musicRows(2);
        TfmOutputSelect dialog(nullptr, rows);
        dialog.Mode = kRipModeWav;
        dialog.Edit1->setText(folder);
        // Overwrite is ticked, so the second pass replaces the first pass's files without a
        // question box.
        dialog.CheckBox2->setChecked(true);
        ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrOk);
        const DiscRipReport* report = dialog.WholeDiscReport();
        ASSERT_NE(report, nullptr);
        // The hidden audio becomes an extra track 0 only when asked.
        ASSERT_EQ(report->tracks.size(), hidden ? 3u : 2u);
        EXPECT_EQ(QFile::exists(folder + QStringLiteral("/00 Hidden audio.WAV")), hidden);
    }
    const auto bytes = testsupport::readFile(out.file("00 Hidden audio.WAV"));
    // The hidden audio is LBA 0 to 29, the 30 sectors before track 1's INDEX 01; the file written
    // by the second pass must hold exactly their generated content after its 44-byte header.
    std::vector<uint8_t> expected(30 * discgen::kSectorSize);
    for (uint32_t lba = 0; lba < 30; ++lba)
        discgen::expectedSector(image, lba, expected.data() + lba * discgen::kSectorSize);
    ASSERT_GE(bytes.size(), 44 + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 44));
}

TEST(RipReportRows, StatusesAndSectorsInWords)
{
    // Builds a result with the path /m/NN.flac, the number padded to two digits: track 5 gives
    // /m/05.flac.
    const auto track = [](uint32_t number, int32_t status, const char* verdict = "", uint32_t unreadable = 0,
                           uint32_t unstable = 0, uint32_t repaired = 0, bool again = false) {
        DiscRipTrackResult t;
        t.track = number;
        t.path = QStringLiteral("/m/%1.flac").arg(number, 2, 10, QLatin1Char('0'));
        t.status = status;
        t.verdict = QString::fromUtf8(verdict);
        t.unreadable = unreadable;
        t.unstable = unstable;
        t.repaired = repaired;
        t.readAgain = again;
        return t;
    };
    const auto removed = [](DiscRipTrackResult t) {
        t.partialRemoved = true;
        return t;
    };
    const auto kept = [](DiscRipTrackResult t) {
        t.earlierKept = true;
        return t;
    };
    // DescribeTrack keeps only the file name, shows track 0 as "hidden", and joins only the
    // non-zero sector counts, adding "read again" when set; a cancelled track's verdict depends on
    // whether its part was removed, an earlier file kept, or neither.
    const struct {
        DiscRipTrackResult track;
        RipReportRow row;
    } cases[] = {
        { track(1, VLR_TRACK_DONE, "not in database"), { "1", "01.flac", "not in database", "" } },
        { track(2, VLR_TRACK_DONE, "not accurate", 3, 1, 2, true),
            { "2", "02.flac", "not accurate", "3 unreadable, 1 unstable, 2 repaired, read again" } },
        { track(3, VLR_TRACK_CANCELLED), { "3", "03.flac", "stopped, file incomplete", "" } },
        { removed(track(5, VLR_TRACK_CANCELLED)),
            { "5", "05.flac", "stopped, unfinished file removed", "" } },
        { kept(track(6, VLR_TRACK_CANCELLED)), { "6", "06.flac", "stopped, earlier file kept", "" } },
        { track(4, VLR_TRACK_FAILED), { "4", "04.flac", "failed, no file", "" } },
        { track(0, VLR_TRACK_DONE, "not checked"), { "hidden", "00.flac", "not checked", "" } },
    };
    for (const auto& c : cases) {
        const RipReportRow row = DescribeTrack(c.track);
        EXPECT_EQ(row.track, c.row.track);
        EXPECT_EQ(row.file, c.row.file);
        EXPECT_EQ(row.verdict, c.row.verdict);
        EXPECT_EQ(row.sectors, c.row.sectors);
    }
}

TEST_F(WholeDiscRip, DeclinedFilesAreLeftOutAndAFailureIsNoSuccess)
{
    // Track 2's file exists: "No" keeps it and rips the others.
    testsupport::writeFile(out.file("Song 2.flac"), "mine");
    // The one queued answer, No, goes to the question about Song 2.flac; the other names are free.
    boxes.answers.push_back(vellora::BoxResult::No);
    ASSERT_EQ(rip(kRipModeFlac), mrOk);
    EXPECT_EQ(testsupport::readText(out.file("Song 2.flac")), "mine");
    // The declined track is left out of the whole-disc rip, so the report holds only tracks 1 and
    // 3.
    ASSERT_EQ(dialog->WholeDiscReport()->tracks.size(), 2u);

    // A folder where a file must go: the engine refuses, the dialog ends with Cancel and says why.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Song 1.flac")));
    // A folder now sits where Song 1.flac must be written.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Song 1.flac")));
    WriteNumber(1, "ParallelEncoding");
    // The old dialog is freed before the new one is built over the same rows.
    dialog.reset();
    dialog = std::make_unique<TfmOutputSelect>(nullptr, rows);
    dialog->Mode = kRipModeFlac;
    dialog->Edit1->setText(folder);
    // Overwrite is ticked, so no question is asked; the folder in the file's place still makes the
    // engine refuse.
    dialog->CheckBox2->setChecked(true);
    EXPECT_EQ(pressAndRun(*dialog, dialog->FlatButton2), mrCancel);
    ASSERT_NE(dialog->WholeDiscReport(), nullptr);
    // Exit status 1 and an error text mark the failure, which ends the dialog with Cancel.
    EXPECT_EQ(dialog->WholeDiscReport()->exitStatus, 1);
    EXPECT_FALSE(dialog->WholeDiscReport()->error.isEmpty());
}

} // namespace

// The rip dialog on generated discs with the real engine: files, names, overwrite question, stop, close
// box, engine failure and the folder checks.
#include "Base.h"
#include "FlatControls.h"
#include "Output.h"
#include "dialog_test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace {

using dialogtest::pressAndRun;
using dialogtest::RowList;
using vellora::BoxIcon;
using vellora::BoxResult;

const std::vector<uint32_t> kFourTracks { 40, 75, 30, 55 };

struct RipDialog : ::testing::Test {
    RipDialog() { dialogtest::useTrackByTrackRips(); }

    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    dialogtest::MappedDisc disc { kFourTracks };
    testsupport::ScopedTempDir out;
    QString folder = QString::fromStdString(out.path().string());

    std::vector<uint8_t> fileBytes(const QString& name) const
    {
        return testsupport::readFile(out.file(name.toStdString()));
    }
    // The data chunk of a WAV rip (its tags follow it).
    std::vector<uint8_t> wavAudio(const QString& name) const
    {
        auto bytes = fileBytes(name);
        if (bytes.size() < 44)
            return {};
        const size_t size = bytes[40] | bytes[41] << 8 | bytes[42] << 16 | size_t(bytes[43]) << 24;
        return std::vector<uint8_t>(
            bytes.begin() + 44, bytes.begin() + 44 + std::min(size, bytes.size() - 44));
    }
    // The MPEG frames of an MP3 rip, after its ID3v2 tag.
    std::vector<uint8_t> mp3Audio(const QString& name) const
    {
        auto bytes = fileBytes(name);
        if (bytes.size() < 10 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
            return bytes;
        const size_t tag = 10 + (bytes[6] << 21 | bytes[7] << 14 | bytes[8] << 7 | bytes[9]);
        return std::vector<uint8_t>(bytes.begin() + std::min(tag, bytes.size()), bytes.end());
    }
    QStringList filesInFolder() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

TEST_F(RipDialog, RipsTheTickedTracksToWavWithTheirTitles)
{
    RowList list = RowList::musicRows(4);
    list.rows[1].ticked = false;
    TfmOutputSelect dialog(nullptr, list);
    dialog.Mode = 1;
    dialog.Edit1->setText(folder + QStringLiteral("/"));

    ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrOk);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("CD to WAV..."));
    EXPECT_TRUE(boxes.boxes.empty()); // the dialog itself says nothing at the end of a run
    EXPECT_EQ(filesInFolder(),
        QStringList(
            { QStringLiteral("Music 1.WAV"), QStringLiteral("Music 3.WAV"), QStringLiteral("Music 4.WAV") }));
    for (int track : { 1, 3, 4 })
        EXPECT_EQ(wavAudio(QStringLiteral("Music %1.WAV").arg(track)),
            dialogtest::expectedTrackAudio(track, kFourTracks[static_cast<std::size_t>(track - 1)]))
            << "track " << track;
    // The trailing separator went, and the folder was saved as the edit shows it.
    EXPECT_EQ(dialog.Edit1->text(), folder);
    QString saved;
    ASSERT_TRUE(ReadText(saved, "CD2MP3WAVDirectory"));
    EXPECT_EQ(saved, folder);
    EXPECT_GE(dialog.FlatGauge1->value(), 90); // moved through the run
    EXPECT_EQ(dialog.LabelFileName->text(), folder + QStringLiteral("/Music 4.WAV"));
}

TEST_F(RipDialog, RipsToMp3AsTheEngineEncodesTheTrack)
{
    RowList list = RowList::musicRows(4);
    list.rows[0].ticked = false;
    TfmOutputSelect dialog(nullptr, list);
    dialog.Mode = 0;
    dialog.Edit1->setText(folder);

    ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrOk);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("CD to MP3..."));
    EXPECT_EQ(filesInFolder(),
        QStringList(
            { QStringLiteral("Music 2.MP3"), QStringLiteral("Music 3.MP3"), QStringLiteral("Music 4.MP3") }));
    testsupport::ScopedTempDir direct;
    for (uint32_t track : { 2u, 3u, 4u }) {
        const std::string reference = direct.file("t" + std::to_string(track) + ".mp3");
        ASSERT_EQ(VLRDLL_Track_to_MP3('D', track, reference.c_str(), nullptr), 1);
        const auto bytes = mp3Audio(QStringLiteral("Music %1.MP3").arg(track));
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, testsupport::readFile(reference)) << "track " << track;
    }
}

TEST_F(RipDialog, NoToTheOverwriteQuestionSkipsOnlyThatTrack)
{
    // Tracks 2 and 3 share a title, and track 1's file exists already.
    RowList list = RowList::musicRows(3);
    list.rows[2].title = list.rows[1].title;
    const std::string existing = out.file("Music 1.WAV");
    testsupport::writeFile(existing, "keep me");
    TfmOutputSelect dialog(nullptr, list);
    dialog.Mode = 1;
    dialog.Edit1->setText(folder);
    boxes.answers = { BoxResult::No, BoxResult::No };

    ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrOk);

    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.icon, BoxIcon::Question);
        EXPECT_EQ(box.buttons, vellora::BoxButtons::YesNoAll);
        EXPECT_EQ(box.caption, QStringLiteral("Vellora"));
        EXPECT_EQ(box.owner, &dialog);
    }
    EXPECT_EQ(boxes.boxes[0].text, folder + QStringLiteral("/Music 1.WAV\nalready exists, overwrite it? "));
    EXPECT_EQ(boxes.boxes[1].text, folder + QStringLiteral("/Music 2.WAV\nalready exists, overwrite it? "));
    EXPECT_EQ(testsupport::readFile(existing), std::vector<uint8_t>({ 'k', 'e', 'e', 'p', ' ', 'm', 'e' }));
    // The second track under the shared title was not written over the first.
    EXPECT_EQ(wavAudio(QStringLiteral("Music 2.WAV")), dialogtest::expectedTrackAudio(2, kFourTracks[1]));
}

// "Yes to all" and "no to all" answer the question for the rest of the run.
TEST_F(RipDialog, ToAllAnswersStandForTheRestOfTheRun)
{
    for (const BoxResult answer : { BoxResult::YesToAll, BoxResult::NoToAll }) {
        SCOPED_TRACE(answer == BoxResult::YesToAll ? "yes to all" : "no to all");
        for (int t = 1; t <= 3; ++t)
            testsupport::writeFile(out.file("Music " + std::to_string(t) + ".WAV"), "old");
        RowList list = RowList::musicRows(3);
        TfmOutputSelect dialog(nullptr, list);
        dialog.Mode = 1;
        dialog.Edit1->setText(folder);
        boxes.boxes.clear();
        boxes.answers = { answer };

        ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrOk);

        EXPECT_EQ(boxes.boxes.size(), 1u) << "asked once";
        for (int t = 1; t <= 3; ++t) {
            const QString name = QStringLiteral("Music %1.WAV").arg(t);
            if (answer == BoxResult::YesToAll)
                EXPECT_EQ(wavAudio(name), dialogtest::expectedTrackAudio(t, kFourTracks[t - 1])) << t;
            else
                EXPECT_EQ(fileBytes(name), std::vector<uint8_t>({ 'o', 'l', 'd' })) << t;
        }
    }
}

TEST_F(RipDialog, OverwriteTickedAsksNothingAndReplaces)
{
    RowList list = RowList::musicRows(1);
    testsupport::writeFile(out.file("Music 1.WAV"), "old");
    TfmOutputSelect dialog(nullptr, list);
    dialog.Mode = 1;
    dialog.Edit1->setText(folder);
    dialog.CheckBox2->setChecked(true);

    ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrOk);

    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(wavAudio(QStringLiteral("Music 1.WAV")), dialogtest::expectedTrackAudio(1, kFourTracks[0]));
}

// A stop asked for while the worker is between tracks: the track in progress stops at the engine's first
// report, the dialog ends with Cancel and the finished files stay. The overwrite question of track 2 is
// where the test knows the worker's place; the stop comes from the progress page's button or the close
// box.
TEST_F(RipDialog, StopAndCloseBoxEndWithCancelAndKeepFinishedFiles)
{
    for (const bool useCloseBox : { false, true }) {
        SCOPED_TRACE(useCloseBox ? "close box" : "cancel button");
        testsupport::ScopedTempDir target;
        const QString targetFolder = QString::fromStdString(target.path().string());
        testsupport::writeFile(target.file("Music 2.WAV"), "old");
        RowList list = RowList::musicRows(4);
        TfmOutputSelect dialog(nullptr, list);
        dialog.Mode = 1;
        dialog.Edit1->setText(targetFolder);
        bool stayedOpen = false;
        boxes.onBox = [&](const vellora::BoxRequest&) {
            if (useCloseBox) {
                dialog.close();
                stayedOpen = dialog.isVisible();
            } else {
                dialog.FlatButton4->click();
                stayedOpen = true;
            }
        };
        boxes.answers = { BoxResult::Yes };

        EXPECT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrCancel);

        boxes.onBox = nullptr;
        EXPECT_TRUE(stayedOpen); // the close waited for the engine to return
        EXPECT_TRUE(dialog.StopFlag);
        const auto first = testsupport::readFile(target.file("Music 1.WAV")); // whole, and tagged after
        ASSERT_GE(first.size(), 44u + 40 * discgen::kSectorSize);
        EXPECT_EQ(first[40] | first[41] << 8 | first[42] << 16, static_cast<int>(40 * discgen::kSectorSize));
        EXPECT_FALSE(QFile::exists(targetFolder + QStringLiteral("/Music 3.WAV")));
        boxes.boxes.clear();
    }
}

// A stop in the middle of a track whose name was free: the engine's part of it goes, so no file that
// looks complete is left; the message says which files are complete.
TEST_F(RipDialog, StopInsideATrackRemovesItsPartAndTellsWhatIsComplete)
{
    dialogtest::MappedDisc longer { { 40, 6000, 40 } };
    RowList list = RowList::musicRows(3);
    TfmOutputSelect dialog(nullptr, list);
    dialog.Mode = kRipModeWav;
    dialog.Edit1->setText(folder);
    // Track 2 is under way once the gauge passes a third.
    QObject::connect(dialog.FlatGauge1, &QProgressBar::valueChanged, &dialog, [&dialog](int value) {
        if (value >= 40)
            dialog.FlatButton4->click();
    });

    EXPECT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrCancel);

    const RipStopReport& stop = dialog.StopReport();
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.complete, QStringList { QStringLiteral("Music 1.WAV") });
    EXPECT_EQ(stop.unfinished, QStringLiteral("Music 2.WAV"));
    EXPECT_TRUE(stop.unfinishedRemoved);
    EXPECT_EQ(filesInFolder(), QStringList { QStringLiteral("Music 1.WAV") }) << "no part, no hidden partial";
    EXPECT_EQ(RipStoppedText(stop),
        QStringLiteral("The rip was stopped.\n\nComplete: Music 1.WAV\n\nMusic 2.WAV was not finished: its "
                       "partial file was removed."));
    RipStopReport none;
    none.stopped = true;
    none.unfinished = QStringLiteral("Music 1.WAV");
    none.earlierKept = true;
    EXPECT_EQ(RipStoppedText(none),
        QStringLiteral("The rip was stopped.\n\nNo track was ripped completely.\n\nMusic 1.WAV was not "
                       "finished: the earlier file of that name was kept."));
}

// The modal loop ended from outside while the worker still has tracks to go (the application quitting):
// freeing the dialog stops the run and waits for its worker, which may be waiting for the GUI thread.
TEST_F(RipDialog, FreeingTheDialogDuringARunStopsAndWaitsForItsWorker)
{
    RowList list = RowList::musicRows(4);
    testsupport::writeFile(out.file("Music 1.WAV"), "old");
    auto dialog = std::make_unique<TfmOutputSelect>(nullptr, list);
    dialog->Mode = 1;
    dialog->Edit1->setText(folder);
    boxes.onBox = [&](const vellora::BoxRequest&) { dialog->done(mrCancel); };
    boxes.answers = { BoxResult::Yes };

    EXPECT_EQ(pressAndRun(*dialog, dialog->FlatButton2), mrCancel);
    EXPECT_TRUE(dialog->Working());
    dialog.reset();

    boxes.onBox = nullptr;
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Music 4.WAV")));
}

TEST_F(RipDialog, EngineFailureEndsWithCancelAndNoMessage)
{
    RowList list = RowList::musicRows(2);
    list.drive = 'E'; // a drive that does not exist
    TfmOutputSelect dialog(nullptr, list);
    dialog.Mode = 0;
    dialog.Edit1->setText(folder);

    EXPECT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrCancel);

    EXPECT_TRUE(boxes.boxes.empty());
    // The folder was saved before the run, whatever its outcome.
    QString saved;
    EXPECT_TRUE(ReadText(saved, "CD2MP3WAVDirectory"));
}

TEST_F(RipDialog, HostileTitlesStayInsideTheFolder)
{
    const QString titles[] = { QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("con"),
        QString(), QStringLiteral("…"), QString(400, QLatin1Char('t')) };
    RowList list;
    uint32_t track = 1;
    for (const QString& title : titles)
        list.rows.push_back({ true, title, (track++ - 1) % 4 + 1 });
    // The run's folder is one level down, so a name that escaped it would show in its parent.
    const QString runFolder = folder + QStringLiteral("/run");
    TfmOutputSelect dialog(nullptr, list);
    dialog.Mode = 1;
    dialog.Edit1->setText(runFolder);

    ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrOk);

    EXPECT_EQ(filesInFolder(), QStringList());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({ QStringLiteral("run") }));
    const QStringList written = QDir(runFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(written.size(), 6);
    for (const QString& expected : { QStringLiteral("_x.WAV"), QStringLiteral("a_b.WAV"),
             QStringLiteral("_con.WAV"), QStringLiteral("Track 04.WAV"), QStringLiteral("….WAV") })
        EXPECT_TRUE(written.contains(expected)) << expected.toStdString();
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RipDialog, ConvertRefusesBadFoldersAndSavesNothing)
{
    const QString tooLong = folder + QStringLiteral("/") + QString(260, QLatin1Char('x'));
    const QString twoMissing = folder + QStringLiteral("/missing/level");
    const struct {
        QString text;
        QString message;
    } cases[] = {
        { QString(), QStringLiteral("Please specify the output directory! ") },
        { twoMissing,
            QStringLiteral("Can not create the specified directory! Please check your harddisk. ") },
        { tooLong, QStringLiteral("Can not create the specified directory! Please check your harddisk. ") },
    };
    RowList list = RowList::musicRows(1);
    for (const auto& c : cases) {
        boxes.boxes.clear();
        TfmOutputSelect dialog(nullptr, list);
        dialog.Edit1->setText(c.text);
        dialog.FlatButton2->click();
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
        EXPECT_EQ(boxes.boxes[0].owner, &dialog);
        EXPECT_FALSE(dialog.Working());
        EXPECT_TRUE(dialog.Panel1->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.Panel2->isVisibleTo(&dialog));
    }
    QString saved;
    EXPECT_FALSE(ReadText(saved, "CD2MP3WAVDirectory"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/missing")));
}

TEST_F(RipDialog, ShowsTheSavedFolderOrTheMusicFolder)
{
    RowList list;
    {
        TfmOutputSelect dialog(nullptr, list);
        EXPECT_EQ(dialog.Edit1->text(), QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
        EXPECT_TRUE(dialog.CheckBox1->isChecked());
        EXPECT_FALSE(dialog.CheckBox2->isChecked());
        EXPECT_EQ(dialog.size(), QSize(305, 153));
    }
    WriteText(QString(), "CD2MP3WAVDirectory"); // empty counts as absent
    EXPECT_EQ(TfmOutputSelect(nullptr, list).Edit1->text(),
        QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    WriteText(folder, "CD2MP3WAVDirectory");
    EXPECT_EQ(TfmOutputSelect(nullptr, list).Edit1->text(), folder);
}

TEST(RipGauge, OverallPositionOfTheRun)
{
    const struct {
        uint32_t done, percent, total, expected;
    } cases[] = {
        { 2, 50, 4, 62 }, // four tracks, the third at 50 %
        { 1, 40, 3, 46 }, // three sources, the second at 40 %
        { 0, 0, 1, 0 }, { 0, 100, 1, 100 }, { 0, 7, 0, 7 }, // an empty run does not divide by zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRunDialog::GaugePosition(c.done, c.percent, c.total), c.expected);
}

} // namespace

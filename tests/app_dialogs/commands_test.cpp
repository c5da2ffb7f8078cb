// The main window's rip, conversion and options commands on a generated disc: the readiness check, the
// completion message and the folder opened afterwards, a disc removed during a rip, and the options
// surviving a restart of the window.
#include "Base.h"
#include "Converter.h"
#include "ImageButton.h"
#include "Option.h"
#include "Output.h"
#include "RipOptionsBox.h"
#include "RipReport.h"
#include "RipSettings.h"
#include "TagSettings.h"
#include "loopback_server.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using maintest::audioTracks;
using media::MediaEvent;

// Catches the folders the commands hand to the desktop instead of opening them.
class FolderCatcher : public QObject {
    Q_OBJECT

public:
    // Registering for the "file" scheme routes every local URL that QDesktopServices would open to
    // open(). The destructor removes the handler so later tests open nothing.
    FolderCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FolderCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // The local paths are kept in the order the commands asked for them.
    QStringList opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url.toLocalFile(); }
};

// Runs act on the dialog once the command has shown it.
template<typename Dialog> void whenShown(Dialog* const& global, std::function<void(Dialog&)> act)
{
    // The lambda runs once the command's modal dialog is spinning its own event loop. `global` is
    // captured by reference, so it is read at that moment; at the time of the call it is still
    // null. A failed ASSERT only leaves the lambda, not the test.
    QTimer::singleShot(0, [&global, act] {
        ASSERT_NE(global, nullptr);
        act(*global);
    });
}

// Every test opens a fresh window on a generated disc image. The settings written in the
// constructor are in place before any window reads them.
struct Commands : maintest::MainWindowTest {
    // These tests follow the per-track rip commands' flow; the whole-disc rip has its own.
    Commands()
    {
        // Tests that need the whole-disc rip write ParallelEncoding as 1 again before opening the
        // window.
        WriteNumber(0, "ParallelEncoding");
        WriteNumber(0, "ReadMode");
    }

    FolderCatcher catcher;
    testsupport::ScopedTempDir out;
    // `out` is declared before this member, so it is already constructed when its path is read
    // here.
    QString outFolder = QString::fromStdString(out.path().string());

    // Only regular files are listed, sorted by name, so cue sheets and logs appear in a fixed
    // order.
    QStringList outputFiles() const { return QDir(outFolder).entryList(QDir::Files, QDir::Name); }

    // Runs a command that opens the rip dialog into outFolder and closes the whole-disc report it ends with.
    void ripAndCloseReport(const std::function<void()>& command)
    {
        whenShown<TfmOutputSelect>(fmOutputSelect, [&](TfmOutputSelect& dialog) {
            dialog.Edit1->setText(outFolder);
            dialog.CheckBox1->setChecked(false);
            dialog.FlatButton2->click();
        });
        // The report appears after the dialog has closed and runs its own loop. Polling every 20
        // ms clicks its OK button wherever it shows up.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* report = qobject_cast<TRipReport*>(top); report && report->isVisible())
                    report->ButtonOk->click();
        });
        poll.start(20);
        // The command returns only after every dialog and report it opened has been closed. Only
        // then is the poll stopped.
        command();
        poll.stop();
    }
};

std::string tagField(const QString& file, const char* name)
{
    // The tag set is owned by TagSetPtr and released on return. "(none)" stands for a missing file
    // or field, which gives a readable failure.
    const TagSetPtr tags(VLRDLL_Tags_Read(QFile::encodeName(file).constData()));
    const char* value = tags ? VLRDLL_Tags_Get(tags.get(), name) : nullptr;
    return value ? value : "(none)";
}

TEST_F(Commands, RipOfTheTickedTracksReportsCompletionAndOpensTheFolder)
{
    // The track lengths are in sectors, so the tracks span sectors 0-74, 75-114 and 115-174.
    openWindow("D=" + writeDisc("d", audioTracks({ 75, 40, 60 })));
    // Rows count from 0, so row 1 is track 2, which is left out of every rip below.
    clickRow(1); // untick track 2
    const struct {
        std::function<void()> command;
        const char* extension;
    } commands[] = { { [&] { w->N31Click(); }, "MP3" }, { [&] { w->CDtoWAV1Click(); }, "WAV" } };
    for (const auto& c : commands) {
        // The records are cleared so each command is judged only on its own box and folder.
        boxes.boxes.clear();
        catcher.opened.clear();
        whenShown<TfmOutputSelect>(fmOutputSelect, [&](TfmOutputSelect& dialog) {
            EXPECT_EQ(dialog.parentWidget(), w);
            dialog.Edit1->setText(outFolder);
            dialog.FlatButton2->click();
        });
        c.command();
        EXPECT_EQ(fmOutputSelect, nullptr); // freed after its run
        // Exactly one completion box is expected, and it is owned by the main window.
        ASSERT_EQ(boxTexts(), (std::vector<std::string> { "Convert completed! " }));
        EXPECT_EQ(boxes.boxes[0].icon, vellora::BoxIcon::Information);
        EXPECT_EQ(boxes.boxes[0].owner, w);
        EXPECT_EQ(catcher.opened, QStringList { outFolder });
        for (const char* name : { "Music 1", "Music 3" })
            EXPECT_TRUE(QFile::exists(outFolder + "/" + name + "." + c.extension)) << name << c.extension;
        EXPECT_FALSE(QFile::exists(outFolder + "/Music 2." + c.extension));
    }
}

TEST_F(Commands, CdToFlacRipsTheWholeDiscAndEndsWithItsReport)
{
    WriteNumber(1, "ParallelEncoding");
    openWindow("D=" + writeDisc("d", audioTracks({ 75, 40, 60 })));
    clickRow(1); // untick track 2
    whenShown<TfmOutputSelect>(fmOutputSelect, [&](TfmOutputSelect& dialog) {
        // The dialog's title names the command that opened it.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("CD to FLAC..."));
        dialog.Edit1->setText(outFolder);
        dialog.FlatButton2->click();
    });
    // The report comes after the dialog: read it and close it.
    QStringList rows;
    // The report rows are read before it is closed. Column 1 holds the file and column 2 holds the
    // check result.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* report = qobject_cast<TRipReport*>(top); report && report->isVisible()) {
                EXPECT_EQ(report->parentWidget(), w);
                for (int i = 0; i < report->ListTracks->topLevelItemCount(); ++i)
                    rows << report->ListTracks->topLevelItem(i)->text(1) + " | "
                            + report->ListTracks->topLevelItem(i)->text(2);
                report->ButtonOk->click();
            }
    });
    poll.start(20);
    w->CDtoFLAC2->trigger();
    poll.stop();
    // The database is switched off in tests: nothing could be checked, and the report says so.
    EXPECT_EQ(rows, QStringList({ "Music 1.flac | not checked", "Music 3.flac | not checked" }));
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(catcher.opened, QStringList { outFolder });
    // The whole-disc rip writes a cue sheet and a log beside the audio and shows no completion
    // box.
    EXPECT_EQ(outputFiles(), QStringList({ "Music 1.flac", "Music 3.flac", "rip.cue", "rip.log" }));
}

TEST_F(Commands, FirstSessionRipUsesTheWholeRecordTheStartUpLookupFound)
{
    // A fresh store: the disc is known only to the CDDB server, which the start-up lookup asks.
    testsupport::ScopedTempDir store;
    // An empty record directory ensures the title can only come from the server.
    testsupport::ScopedEnv storeEnv("VELLORA_CDDB_DIR", store.path().string());
    const auto image = discgen::writeImage(folder.path().string(), "d", audioTracks({ 75, 60 }));
    char id[9];
    // The disc id is formatted as eight hex digits from the generated track starts and lead-out,
    // so the server's answers match the disc.
    std::snprintf(id, sizeof id, "%08x", discgen::freedbDiscId(image.trackStart, image.leadout));
    lookuptest::CddbpAnswers answers;
    // Query and read answers follow the protocol's status lines. The record itself is sent with
    // CRLF endings and closed by a line holding only ".".
    answers.query = std::string("200 jazz ") + id + " Night Owls / Harbour Songs\r\n";
    answers.read = std::string("210 jazz ") + id + " CD database entry follows\r\n"
        + lookuptest::crlf(std::string("# xmcd\n#\nDISCID=") + id
            + "\nDTITLE=Night Owls / Harbour Songs\nDYEAR=1987\nDGENRE=Jazz\nTTITLE0=Low Tide\n"
              "TTITLE1=Fog Horn\nEXTD=\nEXTT0=\nEXTT1=\nPLAYORDER=\n")
        + ".\r\n";
    lookuptest::LoopbackServer server(lookuptest::cddbpHandler(answers));
    WriteNumber(1, "CheckNewVersion");
    WriteNumber(128, "MP3BitRate");
    WriteText(QStringLiteral("127.0.0.1:%1").arg(server.port()), "CDDB");
    TagSettings tags;
    // The expected output shows the template expanding to "Night Owls/Harbour Songs/02 Fog Horn"
    // for track 2.
    tags.nameTemplate = QStringLiteral("%A/%D/%N %T");
    WriteTagSettings(tags);
    WriteNumber(1, "ParallelEncoding"); // the whole-disc rip, which writes the cue sheet

    openWindow("D=" + image.cue);
    // The lookup runs after the window opens, so the test waits up to 15 seconds before ripping.
    ASSERT_TRUE(waitFor([&] { return w->DiscMetadata() != nullptr; }, 15000)) << "no record after the lookup";
    EXPECT_EQ(w->ListView1->topLevelItem(0)->text(1), QStringLiteral("Low Tide"));
    ripAndCloseReport([&] { w->CDtoFLAC2->trigger(); });

    const QString album = outFolder + QStringLiteral("/Night Owls/Harbour Songs/");
    const QString file = album + QStringLiteral("02 Fog Horn.flac");
    // On failure the folder listing is printed to show where the file actually went.
    ASSERT_TRUE(QFile::exists(file)) << QDir(outFolder).entryList().join(' ').toStdString();
    const struct {
        const char* field;
        const char* value;
    } expected[] = { { "title", "Fog Horn" }, { "album", "Harbour Songs" }, { "artist", "Night Owls" },
        { "year", "1987" }, { "genre", "Jazz" }, { "track", "2" } };
    for (const auto& e : expected)
        EXPECT_EQ(tagField(file, e.field), e.value) << e.field;
    const std::string cue = testsupport::readText((album + QStringLiteral("rip.cue")).toStdString());
    EXPECT_NE(cue.find("TITLE \"Harbour Songs\""), std::string::npos) << cue;
    EXPECT_NE(cue.find("PERFORMER \"Night Owls\""), std::string::npos) << cue;
    EXPECT_NE(cue.find("TITLE \"Fog Horn\""), std::string::npos) << cue;
}

TEST_F(Commands, UnreadableSectorsAreToldAtTheEndOfTheRip)
{
    // Track 2 (sectors 75-114) cannot be read at all, track 3 loses one sector.
    openWindow("D=" + writeDisc("d", audioTracks({ 75, 40, 60 })) + "?bad=75-114,120");
    whenShown<TfmOutputSelect>(fmOutputSelect, [&](TfmOutputSelect& dialog) {
        dialog.Edit1->setText(outFolder);
        dialog.CheckBox1->setChecked(false);
        dialog.FlatButton2->click();
    });
    w->CDtoWAV1Click();
    ASSERT_EQ(boxTexts(),
        (std::vector<std::string> {
            "The rip finished with errors. Some sectors of the disc could not be read; these "
            "files hold silence in their place:\nMusic 2.WAV: 40 sectors\n"
            "Music 3.WAV: 1 sector\n\nClean the disc and rip these tracks again with the secure read "
            "mode (File > Options), or try another drive." }));
    EXPECT_EQ(boxes.boxes[0].icon, vellora::BoxIcon::Warning);
    // The file carries tags after its audio: the data chunk's own size tells the audio's length.
    QFile wav(outFolder + "/Music 2.WAV");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // The data chunk's size is read from bytes 40-43, right after the "data" tag at 36. It must
    // equal 40 × 2352 = 94080 bytes even though every sector failed.
    const QByteArray header = wav.read(44);
    ASSERT_EQ(header.size(), 44);
    ASSERT_EQ(header.mid(36, 4), QByteArray("data"));
    uint32_t dataBytes = 0;
    std::memcpy(&dataBytes, header.constData() + 40, 4);
    EXPECT_EQ(dataBytes, 40u * 2352) << "whole, with silence";
    // The file may be longer than 44 + 94080 bytes, because tags follow the audio.
    EXPECT_GE(wav.size(), 44 + 40 * 2352);
}

TEST_F(Commands, NothingTickedOrCancelledShowsNoCompletion)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75, 40 })));
    // With nothing ticked, the rip button only asks for a selection.
    w->SelectNone1Click();
    w->ImageButton1Click();
    EXPECT_EQ(boxTexts(),
        (std::vector<std::string> {
            "Please select the music you want to process, then click this button. " }));

    // Cancel on the settings page, and a run whose engine fails: no message, nothing opened.
    w->SelectAll1Click();
    boxes.boxes.clear();
    // FlatButton3 cancels the settings page, so N41Click ends with no box and nothing opened.
    whenShown<TfmOutputSelect>(fmOutputSelect, [](TfmOutputSelect& dialog) { dialog.FlatButton3->click(); });
    w->N41Click();
    // The image is removed without posting a notice, so the window still believes the disc is
    // present.
    removeDisc("d"); // no notice: the engine finds the drive empty
    whenShown<TfmOutputSelect>(fmOutputSelect, [&](TfmOutputSelect& dialog) {
        dialog.Edit1->setText(outFolder);
        dialog.FlatButton2->click();
    });
    w->CDtoMP31Click();
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(Commands, DiscRemovedDuringARipWaitsUntilTheDialogCloses)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75, 40 })));
    // An existing "Music 1.MP3" forces the overwrite question, which is where the disc is taken
    // away.
    testsupport::writeFile(out.file("Music 1.MP3"), "old");
    // At the overwrite question of track 1 the disc leaves; the list must stay as the worker reads it.
    std::size_t rowsDuringRun = 0;
    // While the question is up, the disc is removed and the removal is posted. After a 200 ms wait
    // the rows are counted, and they must still be 2 until the run ends.
    boxes.onBox = [&](const vellora::BoxRequest&) {
        removeDisc("d");
        postNotice(MediaEvent::Removed, 'D');
        QTest::qWait(200);
        rowsDuringRun = rows().size();
    };
    // The single answer is No, so track 1 is skipped and its old file is kept.
    boxes.answers = { vellora::BoxResult::No };
    whenShown<TfmOutputSelect>(fmOutputSelect, [&](TfmOutputSelect& dialog) {
        dialog.Edit1->setText(outFolder);
        dialog.FlatButton2->click();
    });
    w->N31Click();
    // The hook is cleared so later boxes do not remove the disc again.
    boxes.onBox = nullptr;

    EXPECT_EQ(rowsDuringRun, 2u);
    // Track 2 could not be read: the run ended with Cancel, silently; then the removal was applied.
    EXPECT_EQ(boxTexts(),
        (std::vector<std::string> {
            outFolder.toStdString() + "/Music 1.MP3\nalready exists, overwrite it? " }));
    // The removal is applied only after the dialog closes: the drive becomes 0 and the list
    // empties.
    EXPECT_TRUE(waitFor([&] { return w->CurrentDrive() == 0; }));
    EXPECT_TRUE(rows().empty());
}

TEST_F(Commands, ConversionCommandsReportTheirDirection)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75 })));
    const std::string wav = out.file("source.wav");
    // A WAV is made from track 1 to serve as the source; a return value of 1 means it was written.
    ASSERT_EQ(VLRDLL_Track_to_WAV('D', 1, wav.c_str(), nullptr), 1);
    testsupport::ScopedTempDir target;
    const QString targetFolder = QString::fromStdString(target.path().string());
    QStringList chosen { QString::fromStdString(wav) };
    // The file chooser is replaced by a hook that always returns the current `chosen` list.
    const auto previous = vellora::SetOpenFilesSeam(
        [&](const QString&, const QString&) { return std::optional<QStringList>(chosen); });
    auto convertWith = [&] {
        whenShown<TfmConverter>(fmConverter, [&](TfmConverter& dialog) {
            dialog.FlatButton3->click();
            dialog.FlatEdit2->setText(targetFolder);
            dialog.FlatButton1->click();
        });
    };

    convertWith();
    w->WAVtoMP32Click();
    // The second conversion takes the MP3 produced by the first, so the round trip ends in
    // "source.WAV".
    chosen = { targetFolder + QStringLiteral("/source.MP3") };
    convertWith();
    w->ImageButton6Click();
    vellora::SetOpenFilesSeam(previous);

    EXPECT_EQ(boxTexts(),
        (std::vector<std::string> { "Convert WAV to MP3 completed! ", "Convert MP3 to WAV completed! " }));
    // Each conversion opens the target folder once.
    EXPECT_EQ(catcher.opened, (QStringList { targetFolder, targetFolder }));
    EXPECT_TRUE(QFile::exists(targetFolder + QStringLiteral("/source.WAV")));
}

TEST_F(Commands, RipButtonAndBitRateSliderFollowTheFormat)
{
    const std::string disc = writeDisc("d", audioTracks({ 75 }));
    openWindow("D=" + disc);
    EXPECT_EQ(w->ImageButton1->Hint(), QStringLiteral("Convert CD to MP3"));
    const auto picture = [](const char* name) { return QPixmap(QString::fromLatin1(name)).toImage(); };
    EXPECT_EQ(w->ImageButton1->NormalBitMap().toImage(), picture(":/skin/cd2mp3_normal.png"));
    whenShown<TfmOptions>(fmOptions, [](TfmOptions& dialog) {
        QComboBox* format = dialog.Rip.ComboFormat;
        EXPECT_TRUE(dialog.TrackBar1->isEnabled());
        const struct {
            RipFormat format;
            bool slider;
        } cases[] = { { RipFormat::Mp3Vbr, false }, { RipFormat::Mp3Cbr, true }, { RipFormat::Flac, false } };
        for (const auto& c : cases) {
            // Formats are selected through their item data, so the order of the combo box items
            // does not matter.
            format->setCurrentIndex(format->findData(int(c.format)));
            EXPECT_EQ(dialog.TrackBar1->isEnabled(), c.slider) << int(c.format);
        }
        // The loop ends on FLAC, which FlatButton1 confirms. The hint and pictures then switch to
        // FLAC.
        dialog.FlatButton1->click();
    });
    w->Options2Click();
    EXPECT_EQ(w->ImageButton1->Hint(), QStringLiteral("Convert CD to FLAC"));
    EXPECT_EQ(w->ImageButton1->NormalBitMap().toImage(), picture(":/skin/cd2flac_normal.png"));
    EXPECT_EQ(w->ImageButton1->UpBitMap().toImage(), picture(":/skin/cd2flac_up.png"));
    // The next start shows it too, and the dialog opens with the slider off.
    closeWindow();
    openWindow("D=" + disc);
    EXPECT_EQ(w->ImageButton1->Hint(), QStringLiteral("Convert CD to FLAC"));
    whenShown<TfmOptions>(fmOptions, [](TfmOptions& dialog) {
        EXPECT_FALSE(dialog.TrackBar1->isEnabled());
        dialog.FlatButton2->click();
    });
    w->Options2Click();
}

TEST_F(Commands, OptionsSurviveARestartOfTheWindow)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75 })));
    whenShown<TfmOptions>(fmOptions, [](TfmOptions& dialog) {
        dialog.TrackBar1->setValue(11); // 224 kbit/s
        dialog.FlatEdit1->setText(QStringLiteral("titles.example.net:8080"));
        dialog.FlatButton1->click();
    });
    w->Options2Click();
    EXPECT_EQ(fmOptions, nullptr);
    closeWindow();

    // Something else in the engine, then a new start: the window hands the saved pair over.
    GlobalOptionBlock other {};
    other.BitRate = 64;
    std::strcpy(other.CDDBServer, "elsewhere:1");
    VLRDLL_SetGlobalOption(&other);
    // The disc written earlier in the test is opened again.
    openWindow("D=" + discPath("d"));
    GlobalOptionBlock now {};
    VLRDLL_GetGlobalOption(&now);
    EXPECT_EQ(now.BitRate, 224);
    EXPECT_STREQ(now.CDDBServer, "titles.example.net:8080");
    whenShown<TfmOptions>(fmOptions, [](TfmOptions& dialog) {
        // The dialog shows the saved slider position and server, not the engine's other values.
        EXPECT_EQ(dialog.TrackBar1->value(), 11);
        EXPECT_EQ(dialog.FlatEdit1->text(), QStringLiteral("titles.example.net:8080"));
        dialog.FlatButton2->click();
    });
    w->Options2Click();
}

} // namespace

#include "commands_test.moc"

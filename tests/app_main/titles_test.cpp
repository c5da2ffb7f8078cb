// Titles: the lookup started by each list fill, answers from the lookup thread applied on the GUI thread,
// and answers that no longer fit the list dropped.
#include "main_window_fixture.h"

#include "Base.h"
#include "loopback_server.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace maintest {
namespace {

using Texts = std::vector<std::string>;

// A CDDB store holding one entry for the image, with the given track titles.
class LocalStore {
public:
    LocalStore(const discgen::Image& image, const std::vector<std::string>& titles)
        : env_("VELLORA_CDDB_DIR", dir_.path().string())
    {
        const uint32_t id = discgen::freedbDiscId(image.trackStart, image.leadout);
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", id);
        std::filesystem::create_directories(dir_.path() / "misc");
        std::ofstream entry(dir_.path() / "misc" / hex);
        entry << "# xmcd\n#\n# Track frame offsets:\n";
        for (uint32_t start : image.trackStart)
            entry << "#\t" << start + 150 << "\n";
        entry << "#\n# Disc length: " << (image.leadout + 150) / 75 << " seconds\n#\n# Revision: 0\n#\n";
        entry << "DISCID=" << hex << "\nDTITLE=Tester / Generated\n";
        for (std::size_t i = 0; i < titles.size(); ++i)
            entry << "TTITLE" << i << "=" << titles[i] << "\n";
        entry << "EXTD=\nPLAYORDER=\n";
    }

private:
    testsupport::ScopedTempDir dir_;
    testsupport::ScopedEnv env_;
};

struct Titles : MainWindowTest {
    Titles()
    {
        // Lookups on; a disc missing from the store is asked of a closed port on this machine.
        WriteNumber(1, "CheckNewVersion");
        WriteNumber(128, "MP3BitRate");
        WriteText(QStringLiteral("127.0.0.1:9"), "CDDB");
    }

    Texts titles() const
    {
        Texts out;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            out.push_back(w->ListView1->topLevelItem(i)->text(1).toStdString());
        return out;
    }

    // What the status strip says of the lookup.
    std::string lookupText() const { return w->LookupLabel->text().toStdString(); }

    // An answer as the engine's lookup thread gives it.
    static void answerFromAnotherThread(char letter, const Texts& names)
    {
        std::thread lookup([&] {
            TitleTable table;
            std::memset(&table, 0, sizeof table);
            for (std::size_t i = 0; i < names.size(); ++i)
                std::strncpy(table.Titles[i], names[i].c_str(), VLR_TITLE_SIZE - 1);
            EXPECT_EQ(TitlesArrived(letter, &table), 1);
            std::memset(&table, 'x', sizeof table); // the table is gone after the call
        });
        lookup.join();
    }
};

TEST_F(Titles, LocalStoreEntryReplacesTheMusicTitles)
{
    const auto image = discgen::writeImage(folder.path().string(), "d", audioTracks({ 75, 80, 90 }));
    LocalStore store(image, { "Morning Light", "Rain Waltz", "Evening Lanterns" });
    openWindow("D=" + image.cue);
    ASSERT_TRUE(waitFor([&] { return titles()[0] != "Music 1"; }));
    EXPECT_EQ(titles(), (Texts { "Morning Light", "Rain Waltz", "Evening Lanterns" }));
    EXPECT_EQ(w->ImageIndex(w->ListView1->topLevelItem(1)), 1) << "ticks are not touched";
    EXPECT_TRUE(waitFor([&] { return lookupText().empty(); })) << "found: the titles say it";
}

TEST_F(Titles, TheStatusStripTellsWhyNoTitlesCame)
{
    const std::string disc = writeDisc("d", audioTracks({ 75, 80 }));
    openWindow("D=" + disc); // nobody listens on the port of the setting
    EXPECT_TRUE(waitFor([&] { return lookupText() == "CDDB server not reachable"; }, 15000)) << lookupText();
    closeWindow();

    lookuptest::CddbpAnswers answers;
    answers.query = "202 No match found\r\n";
    lookuptest::LoopbackServer server(lookuptest::cddbpHandler(answers));
    WriteText(QStringLiteral("127.0.0.1:%1").arg(server.port()), "CDDB");
    openWindow("D=" + disc);
    EXPECT_TRUE(waitFor([&] { return lookupText() == "No titles found for this disc"; }, 15000))
        << lookupText();
    EXPECT_EQ(titles(), (Texts { "Music 1", "Music 2" }));

    // Every outcome's line fits the strip; one for another drive is dropped.
    for (const int32_t outcome : { VLR_TITLES_NOT_FOUND, VLR_TITLES_UNREACHABLE, VLR_TITLES_REFUSED,
             VLR_TITLES_NO_SERVER, VLR_TITLES_NO_DISC }) {
        w->ShowLookupOutcome('D', outcome);
        EXPECT_LE(
            w->LookupLabel->fontMetrics().horizontalAdvance(w->LookupLabel->text()), w->LookupLabel->width())
            << lookupText();
    }
    w->ShowLookupOutcome('E', VLR_TITLES_NOT_FOUND);
    EXPECT_EQ(lookupText(), "Disc not identified for titles");

    // The disc taken out: what was said of it goes with it.
    removeDisc("d");
    w->N21->trigger();
    EXPECT_EQ(lookupText(), "");
}

TEST_F(Titles, NoLookupWhenTheSettingIsZero)
{
    WriteNumber(0, "CheckNewVersion");
    const auto image = discgen::writeImage(folder.path().string(), "d", audioTracks({ 75, 80 }));
    LocalStore store(image, { "One", "Two" });
    openWindow("D=" + image.cue);
    // The store answers within milliseconds when asked (see the test above); here nothing may come.
    EXPECT_FALSE(waitFor([&] { return titles() != Texts { "Music 1", "Music 2" }; }, 500)) << titles()[0];
}

TEST_F(Titles, AnswersForOtherDrivesAreDroppedAndShortTablesLeaveEmptyTitles)
{
    WriteNumber(0, "CheckNewVersion"); // only the answers made here
    openWindow(
        "D=" + writeDisc("d", audioTracks({ 75, 75, 75 })) + ";E=" + writeDisc("e", audioTracks({ 75 })));
    ASSERT_EQ(w->CurrentDrive(), 'D');

    answerFromAnotherThread('E', { "Not mine" });
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), (Texts { "Music 1", "Music 2", "Music 3" }));

    answerFromAnotherThread('D', { "First", "Second" });
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), (Texts { "First", "Second", "" }));

    // A late answer for D after the user switched to E.
    answerFromAnotherThread('D', { "Late" });
    w->SelectCDROM1->actions()[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), Texts { "Music 1" });

    // While a rip dialog is open the titles wait for it to close.
    w->SetRipDialogOpen(true);
    answerFromAnotherThread('E', { "After the rip" });
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), Texts { "Music 1" });
    w->SetRipDialogOpen(false);
    EXPECT_EQ(titles(), Texts { "After the rip" });
}

TEST_F(Titles, AnswerAfterTheWindowIsGoneIsDropped)
{
    WriteNumber(0, "CheckNewVersion");
    const std::string disc = writeDisc("d", audioTracks({ 75 }));
    openWindow("D=" + disc);
    answerFromAnotherThread('D', { "Too late" });
    closeWindow(); // runs the queued answer with no window
    EXPECT_EQ(fmMainWnd, nullptr);
    // The answer was spent there: the next window on the same disc keeps its own titles.
    openWindow("D=" + disc);
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), Texts { "Music 1" });
}

} // namespace
} // namespace maintest

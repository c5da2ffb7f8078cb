// The drive menu, the start drive, the track list and its ticks, and the readiness check.
#include "main_window_fixture.h"

#include "Base.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

namespace maintest {
namespace {

using Rows = std::vector<std::string>;
using Texts = std::vector<std::string>;

// Messages are compared verbatim, trailing space included, so these must match the window's text
// character for character.
const std::string kNoDrive = "There is no any CDROMs! Please check it and make sure it's working. ";
const std::string kNoDisc = "Please insert your audio CD then click this button. ";
const std::string kNothingTicked = "Please select the music you want to process, then click this button. ";
const std::string kTocUnreadable
    = "Can not read TOC from your CDROM! Please check your CDROM and make sure the CD is inserted. ";

using DiscPanel = MainWindowTest;

TEST_F(DiscPanel, NoDriveShowsOneMessageAnEmptyMenuAndTheNoDiscPanel)
{
    openWindow("");
    EXPECT_EQ(boxTexts(), Texts { kNoDrive });
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Vellora"));
    EXPECT_EQ(boxes.boxes[0].icon, vellora::BoxIcon::Error);
    // The owner check ties the box to the main window rather than leaving it parentless.
    EXPECT_EQ(boxes.boxes[0].owner, w);
    EXPECT_TRUE(w->SelectCDROM1->actions().isEmpty());
    EXPECT_TRUE(w->Panel1->isVisible());
    EXPECT_EQ(w->Player(), nullptr) << "no player without a drive";
    EXPECT_EQ(w->CurrentDrive(), 0);

    // The commands that need a disc say so; those without a player do nothing.
    w->Forward2->trigger();
    w->Back2->trigger();
    w->Play2->trigger();
    w->Nextmusic2->trigger();
    w->N21->trigger();
    // Of the five commands, only two add a message. The rest need a player, which is null when
    // there is no drive.
    EXPECT_EQ(boxTexts(), (Texts { kNoDrive, kNoDisc, kNoDisc }));
    EXPECT_TRUE(w->Panel1->isVisible());
}

// Drives are checked in menu order. C is empty and D holds data, so E, the first with audio,
// becomes current and is starred in the menu.
TEST_F(DiscPanel, StartDriveIsTheFirstWithAnAudioDisc)
{
    const std::string data = writeDisc("data", { { Kind::Mode1, 300, 0, 0 } });
    const std::string audio = writeDisc("audio", audioTracks({ 75, 13655, 150 }));
    openWindow("C=" + discPath("empty") + ";D=" + data + ";E=" + audio);
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(driveItems(), (Texts { "C:", "D:", "E:*" }));
    for (const QAction* item : w->SelectCDROM1->actions())
        EXPECT_EQ(item->statusTip(), item->text()) << "the hint is the caption";
    EXPECT_EQ(w->CurrentDrive(), 'E');
    EXPECT_FALSE(w->Panel1->isVisible());
    // Rows are ticked and titled "Music N"; play times come from the track's minutes and seconds.
    EXPECT_EQ(rows(), (Rows { "1|1|Music 1|0:01", "1|2|Music 2|3:02", "1|3|Music 3|0:02" }));
    // length() returns the raw frame count, not the rounded play time.
    EXPECT_EQ(w->Tracks().length(2), 13655);
    EXPECT_NE(w->Player(), nullptr);
    EXPECT_EQ(CurrentTrack, 0u);
}

TEST_F(DiscPanel, DataTrackOneListsOnlyTheAudioTracks)
{
    // First a disc whose track 1 is audio, then in the same drive one whose track 1 holds data.
    openWindow("D=" + writeDisc("mixed", audioTracks({ 4242 })));
    ASSERT_EQ(w->CurrentDrive(), 'D');
    ASSERT_EQ(w->Tracks().length(1), 4242);
    std::vector<TrackSpec> tracks { { Kind::Mode1, 300, 0, 0 } };
    for (int i = 2; i <= 12; ++i)
        tracks.push_back({ Kind::Audio, 80, 0, 0 });
    writeDisc("mixed", tracks);
    // Re-reading lists only tracks 2 to 12. length(1) still returns 4242 from the earlier disc
    // because the data track's entry is left untouched. 80 frames shows as 0:01.
    w->N21->trigger(); // read again: the data track's entry is not written
    const Rows listed = rows();
    ASSERT_EQ(listed.size(), 11u);
    EXPECT_EQ(listed.front(), "1|2|Music 2|0:01");
    EXPECT_EQ(listed.back(), "1|12|Music 12|0:01");
    EXPECT_EQ(w->Tracks().length(1), 4242);
    EXPECT_EQ(w->Tracks().length(12), 80);
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(DiscPanel, NoAudioDiscAtStartSelectsNothingSilently)
{
    openWindow("D=" + discPath("none") + ";E=" + writeDisc("data", { { Kind::Mode1, 300, 0, 0 } }));
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(w->CurrentDrive(), 0);
    EXPECT_EQ(driveItems(), (Texts { "D:", "E:" }));
    EXPECT_TRUE(w->Panel1->isVisible());
    EXPECT_TRUE(rows().empty());
    EXPECT_NE(w->Player(), nullptr) << "drives exist: the player is made";
}

TEST_F(DiscPanel, TicksFlipOnClickAndFollowTheListMenu)
{
    openWindow("D=" + writeDisc("four", audioTracks({ 75, 75, 75, 75 })));
    const auto ticks = [&] {
        std::string out;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            out += std::to_string(w->ImageIndex(w->ListView1->topLevelItem(i)));
        return out;
    };
    ASSERT_EQ(ticks(), "1111");
    clickRow(1);
    EXPECT_EQ(ticks(), "1011");
    // Rows count from 0 and tracks from 1, so row 1 is track 2.
    EXPECT_EQ(CurrentTrack, 2u) << "a click makes the row's track the current one";
    clickRow(1);
    EXPECT_EQ(ticks(), "1111") << "two clicks leave the row as it was";

    w->SelectNone1->trigger();
    EXPECT_EQ(ticks(), "0000");
    clickRow(0);
    clickRow(2);
    ASSERT_EQ(ticks(), "1010");
    w->InvertSelection1->trigger();
    EXPECT_EQ(ticks(), "0101");
    w->SelectAll1->trigger();
    EXPECT_EQ(ticks(), "1111");
    // A ticked row shows ImageList1[1]; icons are compared by cache key.
    EXPECT_TRUE(w->ListView1->topLevelItem(0)->icon(0).cacheKey() == w->ImageList1[1].cacheKey());
}

TEST_F(DiscPanel, CheckReadyCountsTicksAndExplainsRefusals)
{
    openWindow("D=" + writeDisc("three", audioTracks({ 75, 75, 75 })));
    // CheckReady succeeds while at least one row is ticked. With none ticked it refuses and shows
    // a message owned by the window.
    EXPECT_TRUE(w->CheckReady());
    EXPECT_EQ(w->TickedTrackCount(), 3);
    clickRow(0);
    EXPECT_TRUE(w->CheckReady());
    EXPECT_EQ(w->TickedTrackCount(), 2);
    w->SelectNone1->trigger();
    EXPECT_FALSE(w->CheckReady());
    EXPECT_EQ(w->TickedTrackCount(), 0);
    EXPECT_EQ(boxTexts(), Texts { kNothingTicked });
    EXPECT_EQ(boxes.boxes[0].owner, w);

    removeDisc("three");
    // N21 re-reads the drive; with the image gone the drive is lost, so CheckReady now reports
    // that there is no disc.
    w->N21->trigger(); // the disc is gone: the drive is lost
    EXPECT_FALSE(w->CheckReady());
    EXPECT_EQ(boxTexts(), (Texts { kNothingTicked, kNoDisc }));
}

TEST_F(DiscPanel, DriveMenuSelectsReListsAndLosesDrives)
{
    const std::string d = writeDisc("d", audioTracks({ 75, 75 }));
    const std::string e = writeDisc("e", audioTracks({ 75, 75, 75 }));
    openWindow("D=" + d + ";E=" + e + ";F=" + discPath("f"));
    QAction* itemD = w->SelectCDROM1->actions()[0];
    QAction* itemE = w->SelectCDROM1->actions()[1];
    QAction* itemF = w->SelectCDROM1->actions()[2];
    ASSERT_EQ(driveItems(), (Texts { "D:*", "E:", "F:" }));

    itemE->trigger();
    EXPECT_EQ(w->CurrentDrive(), 'E');
    EXPECT_EQ(driveItems(), (Texts { "D:", "E:*", "F:" }));
    EXPECT_EQ(rows().size(), 3u);

    // Choosing a drive with no disc leaves the current drive and its star unchanged.
    itemF->trigger(); // empty drive: nothing changes, no message
    EXPECT_EQ(w->CurrentDrive(), 'E');
    EXPECT_EQ(driveItems(), (Texts { "D:", "E:*", "F:" }));

    // Another audio disc in the current drive, no notice: picking the drive lists the new disc afresh.
    clickRow(0);
    removeDisc("e");
    writeDisc("e", audioTracks({ 75, 75, 75, 75 }));
    itemE->trigger();
    EXPECT_EQ(
        rows(), (Rows { "1|1|Music 1|0:01", "1|2|Music 2|0:01", "1|3|Music 3|0:01", "1|4|Music 4|0:01" }));

    // Taken out without a notice: picking the current drive runs the loss.
    removeDisc("e");
    itemE->trigger();
    EXPECT_EQ(w->CurrentDrive(), 0);
    EXPECT_EQ(driveItems(), (Texts { "D:", "E:", "F:" }));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(w->Panel1->isVisible());

    itemD->trigger();
    EXPECT_EQ(w->CurrentDrive(), 'D');
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(DiscPanel, UnreadableTableOfContentsLeavesAnEmptyListAndTheDriveCurrent)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75, 75 })));
    removeDisc("d");
    // Reading the TOC directly with the disc gone shows the TOC message but keeps D current and
    // the panel hidden, unlike N21, which loses the drive.
    w->ReadTocToList();
    EXPECT_EQ(boxTexts(), Texts { kTocUnreadable });
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(w->Panel1->isVisible());
    EXPECT_EQ(w->CurrentDrive(), 'D');
}

// Stored bit rate and CDDB server are applied only as a pair. With either one missing, the values
// set before opening stay in the engine.
TEST_F(DiscPanel, EngineOptionsAreRestoredOnlyWhenBothAreStored)
{
    struct Case {
        std::optional<int32_t> bitRate;
        std::optional<QString> server;
        int32_t expectRate;
        std::string expectServer;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, 96, "before.example:1" },
        { 192, std::nullopt, 96, "before.example:1" },
        { std::nullopt, QStringLiteral("127.0.0.1:9"), 96, "before.example:1" },
        { 192, QStringLiteral("127.0.0.1:9"), 192, "127.0.0.1:9" },
    };
    for (const auto& c : cases) {
        // A fresh settings scope per case keeps one case's stored values from reaching the next.
        guitest::ScopedSettings fresh;
        WriteNumber(0, "CheckNewVersion");
        if (c.bitRate)
            WriteNumber(*c.bitRate, "MP3BitRate");
        if (c.server)
            WriteText(*c.server, "CDDB");
        // Known values set before opening make an unapplied restore visible.
        GlobalOptionBlock before { 96, "before.example:1" };
        ASSERT_EQ(VLRDLL_SetGlobalOption(&before), 1);
        openWindow("");
        GlobalOptionBlock now {};
        ASSERT_EQ(VLRDLL_GetGlobalOption(&now), 1);
        EXPECT_EQ(now.BitRate, c.expectRate);
        EXPECT_EQ(std::string(now.CDDBServer), c.expectServer);
        // The window is closed each round so the next openWindow reads that case's settings anew.
        closeWindow();
    }
}

TEST_F(DiscPanel, OptionOfTheWrongTypeIsShownAndTheWindowStillWorks)
{
    // Text stored under a numeric key produces one message naming the key, and the drive and list
    // still load.
    WriteText(QStringLiteral("128"), "MP3BitRate");
    openWindow("D=" + writeDisc("d", audioTracks({ 75 })));
    EXPECT_EQ(boxTexts(), Texts { "Invalid data type for 'MP3BitRate'" });
    EXPECT_EQ(w->CurrentDrive(), 'D');
    EXPECT_EQ(rows().size(), 1u);
}

} // namespace
} // namespace maintest

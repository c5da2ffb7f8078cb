// Discs arriving and leaving: notices from the media layer, the window's rules for them, and the wait
// while a rip dialog is open.
#include "main_window_fixture.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

namespace maintest {
namespace {

using Rows = std::vector<std::string>;
using Texts = std::vector<std::string>;
using media::MediaEvent;

using DiscNotices = MainWindowTest;

TEST_F(DiscNotices, InsertedAudioDiscBecomesCurrentAndItsRemovalEmptiesTheList)
{
    openWindow("D=" + discPath("d") + ";E=" + writeDisc("data", { { Kind::Mode1, 300, 0, 0 } }));
    ASSERT_EQ(w->CurrentDrive(), 0);

    writeDisc("d", audioTracks({ 75, 150 }));
    postNotice(MediaEvent::Arrived, 'D');
    ASSERT_TRUE(waitFor([&] { return w->CurrentDrive() == 'D'; }));
    EXPECT_EQ(rows(), (Rows { "1|1|Music 1|0:01", "1|2|Music 2|0:02" }));
    EXPECT_EQ(driveItems(), (Texts { "D:*", "E:" }));
    EXPECT_FALSE(w->Panel1->isVisible());

    // A data disc arriving, or a disc leaving another drive, changes nothing.
    postNotice(MediaEvent::Arrived, 'E');
    postNotice(MediaEvent::Removed, 'E');
    QTest::qWait(100);
    EXPECT_EQ(w->CurrentDrive(), 'D');
    EXPECT_EQ(rows().size(), 2u);

    removeDisc("d");
    postNotice(MediaEvent::Removed, 'D');
    ASSERT_TRUE(waitFor([&] { return w->CurrentDrive() == 0; }));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(w->Panel1->isVisible());
    EXPECT_EQ(driveItems(), (Texts { "D:", "E:" }));
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(DiscNotices, ArrivalInAnotherDriveTakesOverFromTheCurrentOne)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75 })) + ";E=" + discPath("e"));
    ASSERT_EQ(w->CurrentDrive(), 'D');
    writeDisc("e", audioTracks({ 75, 75, 75 }));
    postNotice(MediaEvent::Arrived, 'E');
    ASSERT_TRUE(waitFor([&] { return w->CurrentDrive() == 'E'; }));
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(driveItems(), (Texts { "D:", "E:*" }));
}

TEST_F(DiscNotices, OnlyVolumeMediaEventsCountAndTheLowestDriveOfAMask)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75 })) + ";E=" + writeDisc("e", audioTracks({ 75, 75 })));
    ASSERT_EQ(w->CurrentDrive(), 'D');
    struct Case {
        uint32_t event;
        uint32_t deviceType;
        uint16_t flags;
        uint32_t mask;
        char expect;
    };
    const uint32_t e = media::maskOf('E');
    const Case cases[] = {
        { 0x8001, 2, 1, e, 'D' }, // a query, not an arrival
        { vellora::DBT_DEVICEARRIVAL, 5, 1, e, 'D' }, // not a volume
        { vellora::DBT_DEVICEARRIVAL, 2, 0, e, 'D' }, // a volume without media (a network share)
        { vellora::DBT_DEVICEARRIVAL, 2, 1, 0xFC000000u, 'D' }, // bits past Z name no drive
        { vellora::DBT_DEVICEARRIVAL, 2, 1, e | media::maskOf('Z'), 'E' }, // the lowest drive counts
        { vellora::DBT_DEVICEREMOVECOMPLETE, 2, 1, media::maskOf('D'), 'E' }, // not the current one
        { vellora::DBT_DEVICEREMOVECOMPLETE, 2, 1, e | media::maskOf('F'), 0 },
    };
    for (const auto& c : cases) {
        vellora::DevBroadcastVolume volume;
        volume.dbcv_devicetype = c.deviceType;
        volume.dbcv_flags = c.flags;
        volume.dbcv_unitmask = c.mask;
        w->WMDeviceChange(c.event, &volume);
        EXPECT_EQ(w->CurrentDrive(), c.expect) << std::hex << c.event << " " << c.mask;
    }
    w->WMDeviceChange(vellora::DBT_DEVICEARRIVAL, nullptr);
    EXPECT_EQ(w->CurrentDrive(), 0);

    struct MaskCase {
        uint32_t mask;
        char letter;
    };
    for (const auto& m :
        { MaskCase { 1u, 'A' }, MaskCase { 1u << 3, 'D' }, MaskCase { (1u << 25) | (1u << 26), 'Z' },
            MaskCase { (1u << 4) | (1u << 7), 'E' }, MaskCase { 0, 0 }, MaskCase { 1u << 31, 0 } })
        EXPECT_EQ(TfmMainWnd::DriveFromUnitMask(m.mask), m.letter) << m.mask;
}

TEST_F(DiscNotices, WhileARipDialogIsOpenChangesWaitUntilItCloses)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75, 75 })) + ";E=" + discPath("e"));
    ASSERT_EQ(w->CurrentDrive(), 'D');
    w->SetRipDialogOpen(true);
    removeDisc("d");
    postNotice(MediaEvent::Removed, 'D');
    writeDisc("e", audioTracks({ 75, 75, 75 }));
    postNotice(MediaEvent::Arrived, 'E');
    QTest::qWait(200);
    EXPECT_EQ(w->CurrentDrive(), 'D') << "the rip worker still reads the list";
    ASSERT_EQ(w->TrackRowCount(), 2);
    const auto row = w->TrackRowAt(1);
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(row->ticked);
    EXPECT_EQ(row->trackNumber, 2u);
    EXPECT_EQ(row->title, QStringLiteral("Music 2"));
    EXPECT_FALSE(w->TrackRowAt(2).has_value());

    // Closing the dialog applies both, in order: D is lost, then E arrives.
    w->SetRipDialogOpen(false);
    EXPECT_EQ(w->CurrentDrive(), 'E');
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(driveItems(), (Texts { "D:", "E:*" }));
}

// The media layer's own watcher polls the image files: creating one inserts the disc, deleting it removes it.
TEST_F(DiscNotices, SystemWatcherFollowsImageFiles)
{
    openWindow("D=" + discPath("d"), /*systemWatcher=*/true);
    ASSERT_EQ(w->CurrentDrive(), 0);
    writeDisc("d", audioTracks({ 75, 75 }));
    ASSERT_TRUE(waitFor([&] { return w->CurrentDrive() == 'D'; }));
    EXPECT_EQ(rows().size(), 2u);
    removeDisc("d");
    ASSERT_TRUE(waitFor([&] { return w->CurrentDrive() == 0; }));
    EXPECT_TRUE(w->Panel1->isVisible());
}

} // namespace
} // namespace maintest

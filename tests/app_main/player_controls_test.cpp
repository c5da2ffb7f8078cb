// The player controls on generated discs with the null sound output (real-time pace, about three seconds
// of read-ahead): states and captions, the choice of the next ticked track, the end of a track, the knobs.
#include "main_window_fixture.h"

#include "Image.h"
#include "ImageButton.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTreeWidget>

namespace maintest {
namespace {

using Texts = std::vector<std::string>;
using Tracks = std::vector<uint32_t>;

const std::string kNothingTicked = "Please select the music you want to process, then click this button. ";

// 20 seconds: long enough not to end during a test; 40 sectors: ends at once (read ahead in one go).
constexpr uint32_t kLong = 1500;
constexpr uint32_t kShort = 40;

struct Player : MainWindowTest {
    // The rows the list highlights, in order: each start of a track highlights its row.
    Tracks started;

    void open(std::initializer_list<uint32_t> sectors)
    {
        openWindow("D=" + writeDisc("d", audioTracks(sectors)));
        ASSERT_EQ(w->CurrentDrive(), 'D');
        QObject::connect(w->ListView1, &QTreeWidget::itemSelectionChanged, [this] {
            const auto selected = w->ListView1->selectedItems();
            if (!selected.isEmpty())
                started.push_back(TfmMainWnd::RowTrack(selected.first()));
        });
    }
    bool playing() const { return !w->IB_Pause->isHidden() && w->IB_Play->isHidden(); }
    bool stoppedLook() const
    {
        return !w->IB_Play->isHidden() && w->IB_Pause->isHidden()
            && w->Play2->text() == QStringLiteral("Play");
    }
    void setTicks(const std::string& ticks)
    {
        for (int i = 0; i < static_cast<int>(ticks.size()); ++i)
            w->SetImageIndex(w->ListView1->topLevelItem(i), ticks[i] - '0');
    }
    // A mouse event on a knob (or the groove), at a point of the widget's own.
    static void mouse(QWidget* knob, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, at, knob->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(knob, &event);
    }
    bool knobAtStart() const { return w->ImagePosTracker->x() == w->ImagePosition->x(); }
    std::string playTime() const { return w->PlayTimeLabel->text().toStdString(); }
};

TEST_F(Player, PlayPauseResumeAndStop)
{
    open({ kLong, kLong });
    EXPECT_TRUE(stoppedLook());
    EXPECT_TRUE(w->Repeat1->isChecked());
    EXPECT_FALSE(w->IB_Repeat1->isHidden());
    EXPECT_TRUE(w->IB_Repeat->isHidden());

    Q_EMIT w->IB_Play->clicked();
    EXPECT_TRUE(playing());
    EXPECT_EQ(w->Play2->text(), QStringLiteral("Pause"));
    EXPECT_EQ(CurrentTrack, 1u);
    EXPECT_EQ(started, Tracks { 1 });
    // The reports move the knob along the bar (the read-ahead puts it a little way in at once).
    ASSERT_TRUE(waitFor([&] { return w->ImagePosTracker->x() > w->ImagePosition->x(); }));
    ASSERT_GT(CurrentPosition, 0u);
    // Elapsed and total time of the 20-second track.
    ASSERT_TRUE(waitFor([&] { return !playTime().empty(); }));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^0:0[0-9] / 0:20$")).match(w->PlayTimeLabel->text()).hasMatch())
        << playTime();

    Q_EMIT w->IB_Pause->clicked();
    EXPECT_TRUE(stoppedLook());
    const uint32_t pausedAt = CurrentPosition;
    EXPECT_GT(pausedAt, 0u);
    // While playing a report comes every 13 ms; none may count after the pause.
    EXPECT_FALSE(waitFor([&] { return CurrentPosition != pausedAt; }, 300))
        << "a report counted after the pause";

    w->Play2->trigger(); // resumes the same track where the reports had got to
    EXPECT_TRUE(playing());
    EXPECT_EQ(CurrentTrack, 1u);
    ASSERT_TRUE(waitFor([&] { return CurrentPosition > pausedAt; }));

    Q_EMIT w->IB_Stop->clicked();
    EXPECT_TRUE(stoppedLook());
    EXPECT_EQ(CurrentPosition, 0u);
    EXPECT_EQ(CurrentTrack, 1u) << "Stop keeps the track";
    EXPECT_FALSE(waitFor([&] { return CurrentPosition != 0u; }, 300)) << "a report counted after the stop";
    EXPECT_TRUE(knobAtStart()) << "the knob shows where the next Play starts";
    EXPECT_EQ(playTime(), "");

    // Repeat: the buttons and the menu item flip it alike.
    Q_EMIT w->IB_Repeat1->clicked();
    EXPECT_FALSE(w->Repeat1->isChecked());
    EXPECT_FALSE(w->IB_Repeat->isHidden());
    EXPECT_TRUE(w->IB_Repeat1->isHidden());
    w->Repeat1->trigger();
    EXPECT_TRUE(w->Repeat1->isChecked());
    EXPECT_TRUE(w->IB_Repeat->isHidden());
    EXPECT_FALSE(w->IB_Repeat1->isHidden());

    // Nothing ticked: Play only explains.
    w->SelectNone1->trigger();
    w->Play2->trigger();
    EXPECT_EQ(boxTexts(), Texts { kNothingTicked });
    EXPECT_TRUE(stoppedLook());
}

TEST_F(Player, EndOfTheLastTickedTrackStopsWithoutRepeatAndWrapsWithIt)
{
    open({ kShort, kShort, kShort, kShort });
    setTicks("0101");
    Q_EMIT w->IB_Repeat1->clicked(); // Repeat off
    w->Play2->trigger();
    ASSERT_TRUE(waitFor([&] { return stoppedLook(); }));
    EXPECT_EQ(started, (Tracks { 2, 4 }));
    EXPECT_EQ(CurrentPosition, 0u);

    started.clear();
    w->Repeat1->trigger(); // Repeat on
    w->ListView1->clearSelection();
    w->Play2->trigger();
    ASSERT_TRUE(waitFor([&] { return started.size() >= 3; }));
    w->Stop2->trigger();
    EXPECT_EQ(Tracks(started.begin(), started.begin() + 3), (Tracks { 2, 4, 2 }));
    EXPECT_TRUE(stoppedLook());
}

TEST_F(Player, NoTickedRowLeftAtTheEndOfATrackStops)
{
    open({ kShort, kShort });
    setTicks("10");
    w->Play2->trigger();
    w->SelectNone1->trigger();
    w->ListView1->clearSelection(); // nothing highlighted, so nothing is ticked again
    ASSERT_TRUE(waitFor([&] { return stoppedLook(); }));
    EXPECT_EQ(started, Tracks { 1 });
}

TEST_F(Player, NextAndPreviousStopAtTheEndsOfTheTickedTracks)
{
    open({ kLong, kLong, kLong, kLong });
    setTicks("1110");
    // Nothing played since the drive was selected: Next starts the first ticked track, controls unchanged.
    w->Nextmusic2->trigger();
    EXPECT_EQ(CurrentTrack, 1u);
    EXPECT_TRUE(stoppedLook());
    ASSERT_TRUE(waitFor([&] { return CurrentPosition > 0; }));

    Q_EMIT w->IB_Next->clicked();
    EXPECT_EQ(CurrentTrack, 2u);
    EXPECT_EQ(w->ImagePosTracker->x(), w->ImagePosition->x()) << "Next puts the knob at the start";
    w->Nextmusic2->trigger();
    EXPECT_EQ(CurrentTrack, 3u);
    w->Nextmusic2->trigger(); // track 4 is not ticked
    EXPECT_EQ(CurrentTrack, 3u);

    Q_EMIT w->IB_Previous->clicked();
    EXPECT_EQ(CurrentTrack, 2u);
    w->Previousmusic2->trigger();
    EXPECT_EQ(CurrentTrack, 1u);
    w->Previousmusic2->trigger();
    EXPECT_EQ(CurrentTrack, 1u);
    EXPECT_EQ(started, (Tracks { 1, 2, 3, 2, 1 }));
    EXPECT_TRUE(boxTexts().empty());

    // A double click plays its row from the start, ticking it first.
    doubleClickRow(3);
    EXPECT_EQ(CurrentTrack, 4u);
    EXPECT_EQ(w->ImageIndex(w->ListView1->topLevelItem(3)), 1);
    EXPECT_TRUE(playing());
    w->Stop2->trigger();
}

TEST_F(Player, DraggingThePositionKnobToTheEndStartsTheNextTickedTrack)
{
    open({ kLong, kLong, kLong });
    setTicks("101");
    w->Play2->trigger();
    ASSERT_TRUE(waitFor([&] { return w->ImagePosTracker->x() > w->ImagePosition->x(); }));

    QWidget* knob = w->ImagePosTracker;
    mouse(knob, QEvent::MouseButtonPress, QPoint(3, 5));
    EXPECT_TRUE(w->DraggingPosition());
    mouse(knob, QEvent::MouseMove, QPoint(-500, 5));
    EXPECT_EQ(knob->x(), w->ImagePosition->x()) << "held at the bar's left end";
    mouse(knob, QEvent::MouseMove, QPoint(1000, 5));
    const int rightEnd = w->ImagePosition->x() + w->ImagePosition->width();
    EXPECT_EQ(knob->x(), rightEnd);
    EXPECT_FALSE(waitFor([&] { return knob->x() != rightEnd; }, 200)) << "reports do not move a held knob";
    mouse(knob, QEvent::MouseButtonRelease, QPoint(3, 5));
    EXPECT_FALSE(w->DraggingPosition());
    ASSERT_TRUE(waitFor([&] { return CurrentTrack == 3u; }));
    EXPECT_EQ(started, (Tracks { 1, 3 }));
    EXPECT_TRUE(playing());
    w->Stop2->trigger();
}

TEST_F(Player, VolumeKnobStartsAtThePlayersVolumeAndSetsItOnEveryMove)
{
    open({ kShort });
    ASSERT_NE(w->Player(), nullptr);
    QWidget* knob = w->ImageVolTracker;
    const int left = w->ImageVolume->x();
    const int width = w->ImageVolume->width();
    EXPECT_EQ(knob->x(), left + w->Player()->GetVolume() * width / 65535);

    mouse(knob, QEvent::MouseButtonPress, QPoint(2, 5));
    const QPoint toMiddle = knob->mapFromGlobal(w->mapToGlobal(QPoint(left + 32, 335)));
    mouse(knob, QEvent::MouseMove, toMiddle);
    EXPECT_EQ(knob->x(), left + 32);
    EXPECT_EQ(w->Player()->GetVolume(), 32 * 65535 / width);
    mouse(knob, QEvent::MouseMove, knob->mapFromGlobal(w->mapToGlobal(QPoint(0, 335))));
    EXPECT_EQ(knob->x(), left);
    EXPECT_EQ(w->Player()->GetVolume(), 0);
    mouse(knob, QEvent::MouseButtonRelease, QPoint(2, 5));
    mouse(knob, QEvent::MouseMove, knob->mapFromGlobal(w->mapToGlobal(QPoint(left + 50, 335))));
    EXPECT_EQ(knob->x(), left) << "the knob follows only while held";
}

TEST_F(Player, RemovingTheDiscStopsPlayback)
{
    open({ kLong });
    w->Play2->trigger();
    ASSERT_TRUE(waitFor([&] { return CurrentPosition > 0; }));
    removeDisc("d");
    postNotice(media::MediaEvent::Removed, 'D');
    ASSERT_TRUE(waitFor([&] { return w->CurrentDrive() == 0; }));
    EXPECT_TRUE(stoppedLook());
    EXPECT_FALSE(waitFor([&] { return CurrentPosition != 0u; }, 300)) << "a report counted after the removal";
    EXPECT_TRUE(knobAtStart());
    EXPECT_EQ(playTime(), "");

    // A disc comes in while the knob stands mid-bar (placed by hand): it starts at the beginning again.
    mouse(w->ImagePosition, QEvent::MouseButtonPress, QPoint(100, 2));
    mouse(w->ImagePosition, QEvent::MouseButtonRelease, QPoint(100, 2));
    ASSERT_FALSE(knobAtStart());
    writeDisc("d", audioTracks({ kLong }));
    postNotice(media::MediaEvent::Arrived, 'D');
    ASSERT_TRUE(waitFor([&] { return w->CurrentDrive() == 'D'; }));
    EXPECT_TRUE(knobAtStart());
    EXPECT_EQ(CurrentPosition, 0u);
}

TEST_F(Player, APressOnTheGrooveTakesTheKnobThereAndSeeks)
{
    open({ kLong, kLong });
    const int left = w->ImagePosition->x();
    const int width = w->ImagePosition->width();
    // Stopped: the knob goes where the groove was pressed, and the next Play starts from there.
    mouse(w->ImagePosition, QEvent::MouseButtonPress, QPoint(width / 2, 2));
    EXPECT_TRUE(w->DraggingPosition());
    EXPECT_EQ(w->ImagePosTracker->x(), left + width / 2);
    mouse(w->ImagePosition, QEvent::MouseButtonRelease, QPoint(width / 2, 2));
    EXPECT_FALSE(w->DraggingPosition());
    EXPECT_EQ(CurrentPosition, 0u) << "no track chosen yet: nothing to seek in";

    w->Play2->trigger();
    ASSERT_TRUE(waitFor([&] { return CurrentPosition > 0; }));
    // Playing: a press on the panel beside the bar counts too, held and dragged like the knob.
    const int x = width * 3 / 4;
    QWidget* panel = w->PanelPosition;
    mouse(panel, QEvent::MouseButtonPress, QPoint(left + width / 4, 11));
    mouse(panel, QEvent::MouseMove, QPoint(left + x, 11));
    EXPECT_EQ(w->ImagePosTracker->x(), left + x);
    mouse(panel, QEvent::MouseButtonRelease, QPoint(left + x, 11));
    const uint32_t target = static_cast<uint32_t>(x * int64_t { kLong } / width);
    EXPECT_EQ(CurrentPosition, target);
    EXPECT_EQ(playTime(), "0:14 / 0:20"); // 1123 of 1500 sectors
    ASSERT_TRUE(waitFor([&] { return CurrentPosition > target; }));
    EXPECT_EQ(CurrentTrack, 1u);

    // Other buttons leave the knob and the position alone.
    const int knob = w->ImagePosTracker->x();
    mouse(panel, QEvent::MouseButtonPress, QPoint(left + 10, 11), Qt::RightButton);
    mouse(panel, QEvent::MouseButtonRelease, QPoint(left + 10, 11), Qt::RightButton);
    EXPECT_FALSE(w->DraggingPosition());
    EXPECT_GE(w->ImagePosTracker->x(), knob);
    EXPECT_GT(CurrentPosition, target);
    w->Stop2->trigger();
}

TEST_F(Player, DiscArrivingInAnotherDriveWhilePlayingIsTakenOverByThePlayer)
{
    openWindow("D=" + writeDisc("d", audioTracks({ kLong })) + ";E=" + discPath("e"));
    w->Play2->trigger();
    ASSERT_TRUE(waitFor([&] { return CurrentPosition > 0; }));
    writeDisc("e", audioTracks({ kLong, kLong }));
    postNotice(media::MediaEvent::Arrived, 'E');
    ASSERT_TRUE(waitFor([&] { return w->CurrentDrive() == 'E'; }));
    // The player was handed the new drive with no track: its pass ends, and the next ticked track of the
    // new disc starts, as the controls still say it plays.
    ASSERT_TRUE(waitFor([&] { return CurrentTrack == 1u && CurrentPosition > 0; }));
    EXPECT_TRUE(playing());
    EXPECT_EQ(rows().size(), 2u);
    w->Stop2->trigger();
}

} // namespace
} // namespace maintest

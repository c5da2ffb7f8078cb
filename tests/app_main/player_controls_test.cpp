// The player controls on generated discs with the null sound output (real-time pace, about three seconds
// of read-ahead): states and captions, the choice of the next ticked track, the end of a track, the knobs.
#include "main_window_fixture.h"

#include "Image.h"
#include "ImageButton.h"

#include <QAction>
#include <QFrame>
#include <QMouseEvent>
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
    // A mouse event on a knob, at a point of the knob's own.
    static void mouse(QWidget* knob, QEvent::Type type, QPoint at)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, knob->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(knob, &event);
    }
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

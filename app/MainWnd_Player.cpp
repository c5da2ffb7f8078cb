// The player controls: Play/Pause, Stop, Repeat, Previous, Next, Forward, Back, playing a row, and the
// player's position reports. The knobs are in MainWnd_Knobs.cpp.
#include "ImageButton.h"
#include "MainWnd.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QTreeWidget>

#include <algorithm>

std::atomic<uint32_t> CurrentTrack { 0 };
std::atomic<uint32_t> CurrentPosition { 0 };

namespace {

// Reports are made on the player's thread and applied later on ours. Every call that stops the player or
// changes its track starts a new generation first; a report tagged with an older one describes playback
// that no longer exists (a stale end of track would otherwise skip the track just chosen). The window's
// creation and destruction start one too, so a report never reaches another window's player state.
std::atomic<uint32_t> g_playerGeneration { 0 };

} // namespace

void OnPlayerPosition(uint32_t position)
{
    const uint32_t generation = g_playerGeneration.load();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [position, generation] {
            if (fmMainWnd)
                fmMainWnd->PlayerPositionArrived(position, generation);
        },
        Qt::QueuedConnection);
}

void TfmMainWnd::NewPlayerGeneration()
{
    ++g_playerGeneration;
}

void TfmMainWnd::PlayerFormCreate()
{
    NewPlayerGeneration();
    CurrentTrack = 0;
    CurrentPosition = 0;
    player_ = nullptr;
    if (!TRACKPLAY_CreateInstance(&player_) || !player_) {
        player_ = nullptr;
        return;
    }
    const int64_t volume = player_->GetVolume();
    ImageVolTracker->move(
        static_cast<int>(ImageVolume->x() + volume * ImageVolume->width() / 65535), ImageVolTracker->y());
}

void TfmMainWnd::PlayerFormDestroy()
{
    // Stops playback and waits for the player's thread; a null player is accepted.
    TRACKPLAY_DeleteInstance(player_);
    player_ = nullptr;
    NewPlayerGeneration();
}

void TfmMainWnd::PlayerPositionArrived(uint32_t position, uint32_t generation)
{
    if (destroyed_ || generation != g_playerGeneration.load())
        return;
    CurrentPosition = position;
    if (position != VLR_END_OF_TRACK) {
        const uint32_t track = CurrentTrack;
        const int64_t length = tracks_.length(track);
        if (!draggingPosition_ && length > 0) {
            const int64_t left = ImagePosition->x() + int64_t { position } * ImagePosition->width() / length;
            ImagePosTracker->move(static_cast<int>(left), ImagePosTracker->y());
            PanelPosition->update();
        }
        ShowPlayTime();
        return;
    }
    CurrentTrack = CurrentTrack + 1;
    CurrentPosition = 0;
    PanelPosition->update();
    PlayCurrentTrack();
}

namespace {

// Sectors as minutes and seconds, "m:ss" (75 sectors a second).
QString PlayTime(int64_t sectors)
{
    const int64_t seconds = sectors / 75;
    return QString::asprintf(
        "%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
}

QTreeWidgetItem* HighlightedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

} // namespace

void TfmMainWnd::PlayCurrentTrack()
{
    if (CurrentTrack == 0 && tracks_.count() > 0)
        CurrentTrack = tracks_.row(0)->track;
    // Starting a track ticks the highlighted row, so a row unticked while it plays comes back ticked.
    if (QTreeWidgetItem* row = HighlightedRow(ListView1))
        SetImageIndex(row, 1);
    CurrentTrack = tracks_.nextTicked(CurrentTrack);
    if (CurrentTrack == 0) {
        if (!Repeat1->isChecked()) {
            Stop2Click();
            return;
        }
        // The wrap-around starts at the row of track 1: a disc opening with a data track stops here.
        CurrentTrack = tracks_.nextTicked(1);
        if (CurrentTrack == 0) {
            Stop2Click();
            return;
        }
    }
    if (QTreeWidgetItem* row = ListView1->topLevelItem(tracks_.indexOfTrack(CurrentTrack))) {
        ListView1->setCurrentItem(row);
        ListView1->scrollToItem(row);
    }
    NewPlayerGeneration();
    if (player_) {
        player_->SetTrack(static_cast<int32_t>(CurrentTrack.load()));
        player_->SetPosition(CurrentPosition);
        player_->Play();
    }
}

void TfmMainWnd::Play2Click()
{
    if (!CheckReady())
        return;
    if (!IB_Pause->isHidden()) {
        // Paused: CurrentPosition keeps the last report, where the next Play resumes.
        Play2->setText(QStringLiteral("Play"));
        IB_Play->show();
        IB_Pause->hide();
        NewPlayerGeneration();
        if (player_)
            player_->Stop();
        return;
    }
    Play2->setText(QStringLiteral("Pause"));
    IB_Play->hide();
    IB_Pause->show();
    PlayCurrentTrack();
}

// Stop keeps CurrentTrack: the next Play starts that track again from its beginning.
void TfmMainWnd::Stop2Click()
{
    CurrentPosition = 0;
    ResetPosition();
    Play2->setText(QStringLiteral("Play"));
    IB_Play->show();
    IB_Pause->hide();
    NewPlayerGeneration();
    if (player_)
        player_->Stop();
}

void TfmMainWnd::Repeat1Click()
{
    // The toolkit has already flipped the item's check mark (the buttons flip it before calling here).
    const bool on = Repeat1->isChecked();
    IB_Repeat->setVisible(!on);
    IB_Repeat1->setVisible(on);
    if (on)
        IB_Repeat1->raise();
}

void TfmMainWnd::Previousmusic2Click()
{
    if (!CheckReady())
        return;
    const uint32_t track = tracks_.previousTicked(CurrentTrack - 1);
    if (track == 0)
        return;
    CurrentTrack = track;
    if (QTreeWidgetItem* row = ListView1->topLevelItem(tracks_.indexOfTrack(track)))
        ListView1->setCurrentItem(row);
    CurrentPosition = 0;
    NewPlayerGeneration();
    if (player_) {
        player_->Stop();
        player_->SetTrack(static_cast<int32_t>(track));
        player_->SetPosition(0);
        player_->Play();
    }
}

// Previous and Next leave the Play/Pause buttons alone: from stopped they start playback while the
// controls still offer Play.
void TfmMainWnd::Nextmusic2Click()
{
    if (!CheckReady())
        return;
    // From the row of the following track number: a gap in the numbers (a data track) ends the search.
    const uint32_t track = tracks_.nextTicked(CurrentTrack + 1);
    if (track == 0)
        return;
    CurrentTrack = track;
    if (QTreeWidgetItem* row = ListView1->topLevelItem(tracks_.indexOfTrack(track)))
        ListView1->setCurrentItem(row);
    CurrentPosition = 0;
    ImagePosTracker->move(ImagePosition->x(), ImagePosTracker->y());
    NewPlayerGeneration();
    if (player_) {
        player_->Stop();
        player_->SetTrack(static_cast<int32_t>(track));
        player_->SetPosition(0);
        player_->Play();
    }
}

void TfmMainWnd::Forward2Click()
{
    if (player_)
        player_->Forward();
}

void TfmMainWnd::Back2Click()
{
    if (player_)
        player_->Back();
}

void TfmMainWnd::Playthismusic1Click()
{
    QTreeWidgetItem* row = HighlightedRow(ListView1);
    if (!row)
        return;
    SetImageIndex(row, 1);
    CurrentTrack = RowTrack(row);
    Stop2Click();
    Play2Click();
}

void TfmMainWnd::ListView1DblClick()
{
    Playthismusic1Click();
}

// The picture buttons run their menu item's handler.
void TfmMainWnd::IB_PlayClick()
{
    Play2Click();
}

void TfmMainWnd::IB_PauseClick()
{
    Play2Click();
}

void TfmMainWnd::IB_StopClick()
{
    Stop2Click();
}

void TfmMainWnd::IB_RepeatClick()
{
    Repeat1->toggle();
    Repeat1Click();
}

void TfmMainWnd::IB_Repeat1Click()
{
    Repeat1->toggle();
    Repeat1Click();
}

void TfmMainWnd::IB_PreviousClick()
{
    Previousmusic2Click();
}

void TfmMainWnd::IB_NextClick()
{
    Nextmusic2Click();
}

void TfmMainWnd::IB_ForwardClick()
{
    Forward2Click();
}

void TfmMainWnd::IB_BackClick()
{
    Back2Click();
}

void TfmMainWnd::ResetPosition()
{
    ImagePosTracker->move(ImagePosition->x(), ImagePosTracker->y());
    PanelPosition->update();
    PlayTimeLabel->clear();
}

void TfmMainWnd::ShowPlayTime()
{
    const int64_t length = tracks_.length(CurrentTrack);
    if (CurrentTrack == 0 || length <= 0) {
        PlayTimeLabel->clear();
        return;
    }
    // Forward may step past the end before the player reports it.
    const int64_t position = std::min<int64_t>(CurrentPosition, length);
    const QString text = PlayTime(position) + QStringLiteral(" / ") + PlayTime(length);
    if (PlayTimeLabel->text() != text)
        PlayTimeLabel->setText(text);
}

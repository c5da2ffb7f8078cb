// The track list's rows as the list control shows them: ticks, titles from the lookup thread, and the
// rows as the rip dialog reads them. The rows themselves are kept by vellora::TrackList (tracks_).
#include "MainWnd.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QTreeWidget>

#include <memory>

int32_t VLRCALL TitlesArrived(char letter, TitleTable* titles)
{
    // The table lives only during this call, and the list belongs to the GUI thread: copy and hand on.
    QCoreApplication* app = QCoreApplication::instance();
    if (!titles || !app)
        return 0;
    auto copy = std::make_shared<const TitleTable>(*titles);
    QMetaObject::invokeMethod(
        app,
        [letter, copy] {
            if (fmMainWnd)
                fmMainWnd->ApplyTitles(letter, *copy);
        },
        Qt::QueuedConnection);
    return 1;
}

void VLRCALL TitlesLookupEnded(char letter, int32_t outcome)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [letter, outcome] {
            if (fmMainWnd)
                fmMainWnd->ShowLookupOutcome(letter, outcome);
        },
        Qt::QueuedConnection);
}

void TfmMainWnd::ShowLookupOutcome(char letter, int32_t outcome)
{
    if (destroyed_ || letter == 0 || letter != currentDrive_)
        return;
    switch (outcome) {
    case VLR_TITLES_FOUND:
        LookupLabel->clear(); // the titles in the list say it
        // The lookup filed the whole entry in the local store: album, artist, year and genre reach the
        // record the rips tag and name files from, as they would after a restart. A record the user
        // edited (or one the store already gave) stays.
        if (!discMeta_)
            LoadStoredMetadata();
        break;
    case VLR_TITLES_NOT_FOUND:
        LookupLabel->setText(QStringLiteral("No titles found for this disc"));
        break;
    case VLR_TITLES_REFUSED:
        LookupLabel->setText(QStringLiteral("CDDB server refused the lookup"));
        break;
    case VLR_TITLES_NO_SERVER:
        LookupLabel->setText(QStringLiteral("No usable CDDB server set"));
        break;
    case VLR_TITLES_NO_DISC:
        LookupLabel->setText(QStringLiteral("Disc not identified for titles"));
        break;
    default:
        LookupLabel->setText(QStringLiteral("CDDB server not reachable"));
        break;
    }
}

void TfmMainWnd::ApplyTitles(char letter, const TitleTable& titles)
{
    if (destroyed_ || letter == 0 || letter != currentDrive_)
        return;
    if (ripDialogOpen_) {
        deferred_.push_back([this, letter, copy = std::make_shared<const TitleTable>(titles)] {
            ApplyTitles(letter, *copy);
        });
        return;
    }
    tracks_.applyTitles(titles);
    ShowTitles();
}

void TfmMainWnd::ShowTrackRows()
{
    ListView1->clear();
    for (int i = 0; i < tracks_.count(); ++i) {
        const vellora::TrackList::Row& track = *tracks_.row(i);
        auto* row = new QTreeWidgetItem(ListView1);
        row->setData(0, Qt::UserRole, track.track);
        row->setText(0, QString::number(track.track));
        row->setText(1, QString::fromStdString(track.title));
        row->setText(2, QString::fromStdString(track.playTime));
        row->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        row->setTextAlignment(1, Qt::AlignCenter);
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        ShowTick(i);
    }
}

void TfmMainWnd::ShowTick(int index)
{
    if (QTreeWidgetItem* row = ListView1->topLevelItem(index))
        row->setIcon(0, ImageList1[tracks_.row(index)->ticked ? 1 : 0]);
}

void TfmMainWnd::ShowTitles()
{
    for (int i = 0; i < tracks_.count(); ++i)
        if (QTreeWidgetItem* row = ListView1->topLevelItem(i))
            row->setText(1, QString::fromStdString(tracks_.row(i)->title));
}

int TfmMainWnd::RowIndex(const QTreeWidgetItem* row) const
{
    // The toolkit asks for a non-const item but only compares the pointer.
    return row ? ListView1->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)) : -1;
}

int TfmMainWnd::ImageIndex(const QTreeWidgetItem* row) const
{
    const vellora::TrackList::Row* track = tracks_.row(RowIndex(row));
    return track && track->ticked ? 1 : 0;
}

void TfmMainWnd::SetImageIndex(QTreeWidgetItem* row, int index)
{
    const int at = RowIndex(row);
    tracks_.setTicked(at, index != 0);
    ShowTick(at);
}

uint32_t TfmMainWnd::RowTrack(const QTreeWidgetItem* row)
{
    return row ? row->data(0, Qt::UserRole).toUInt() : 0;
}

void TfmMainWnd::ListView1Click()
{
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    const int at = RowIndex(selected.first());
    if (!tracks_.flip(at))
        return;
    ShowTick(at);
    CurrentTrack = tracks_.row(at)->track;
}

void TfmMainWnd::SelectAll1Click()
{
    tracks_.tickAll();
    for (int i = 0; i < tracks_.count(); ++i)
        ShowTick(i);
}

void TfmMainWnd::SelectNone1Click()
{
    tracks_.tickNone();
    for (int i = 0; i < tracks_.count(); ++i)
        ShowTick(i);
}

void TfmMainWnd::InvertSelection1Click()
{
    tracks_.invert();
    for (int i = 0; i < tracks_.count(); ++i)
        ShowTick(i);
}

int TfmMainWnd::TrackRowCount() const
{
    return tracks_.count();
}

std::optional<TfmMainWnd::TrackRow> TfmMainWnd::TrackRowAt(int index) const
{
    const vellora::TrackList::Row* row = tracks_.row(index);
    if (!row)
        return std::nullopt;
    return TrackRow { row->ticked, QString::fromStdString(row->title), row->track };
}

void TfmMainWnd::SetRipDialogOpen(bool open)
{
    ripDialogOpen_ = open;
    if (open)
        return;
    // What came meanwhile, in its order. A step may show a box (its loop may deliver more notices,
    // which are handled at once) or open a dialog again (then the rest waits once more).
    auto waiting = std::move(deferred_);
    deferred_.clear();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (ripDialogOpen_) {
            deferred_.insert(deferred_.begin(), std::make_move_iterator(waiting.begin() + i),
                std::make_move_iterator(waiting.end()));
            return;
        }
        waiting[i]();
    }
}

// The track list's rows: ticks, titles from the lookup thread, and the rows as the rip dialog reads them.
#include "MainWnd.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTreeWidget>

#include <cstring>
#include <memory>

namespace {
constexpr int kImageIndexRole = Qt::UserRole + 1;
} // namespace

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

void TfmMainWnd::ApplyTitles(char letter, const TitleTable& titles)
{
    if (destroyed_ || letter == 0 || letter != CurrentDrive)
        return;
    if (ripDialogOpen_) {
        deferred_.push_back([this, letter, copy = std::make_shared<const TitleTable>(titles)] {
            ApplyTitles(letter, *copy);
        });
        return;
    }
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView1->topLevelItem(i);
        const uint32_t track = RowTrack(row);
        if (track < 1 || track > VLR_TITLE_SLOTS)
            continue;
        const char* slot = titles.Titles[track - 1];
        row->setText(1, QString::fromUtf8(slot, static_cast<qsizetype>(strnlen(slot, VLR_TITLE_SIZE))));
    }
}

int TfmMainWnd::ImageIndex(const QTreeWidgetItem* row) const
{
    return row ? row->data(0, kImageIndexRole).toInt() : 0;
}

void TfmMainWnd::SetImageIndex(QTreeWidgetItem* row, int index)
{
    if (!row)
        return;
    row->setData(0, kImageIndexRole, index);
    row->setIcon(0, index >= 0 && index < static_cast<int>(ImageList1.size()) ? ImageList1[index] : QIcon());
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
    QTreeWidgetItem* row = selected.first();
    SetImageIndex(row, ImageIndex(row) == 0 ? 1 : 0);
    CurrentTrack = RowTrack(row);
}

void TfmMainWnd::SelectAll1Click()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        SetImageIndex(ListView1->topLevelItem(i), 1);
}

void TfmMainWnd::SelectNone1Click()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        SetImageIndex(ListView1->topLevelItem(i), 0);
}

void TfmMainWnd::InvertSelection1Click()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView1->topLevelItem(i);
        SetImageIndex(row, ImageIndex(row) == 0 ? 1 : 0);
    }
}

int TfmMainWnd::TrackRowCount() const
{
    return ListView1->topLevelItemCount();
}

std::optional<TfmMainWnd::TrackRow> TfmMainWnd::TrackRowAt(int index) const
{
    const QTreeWidgetItem* row = index >= 0 ? ListView1->topLevelItem(index) : nullptr;
    if (!row)
        return std::nullopt;
    return TrackRow { ImageIndex(row) == 1, row->text(1), RowTrack(row) };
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

/*
 * Builds the disc information dialog around a list of owned disc records, one per match, with one
 * of them shown in the form at a time. The constructor starts the list with a copy of the current
 * record or a blank one. A lookup runs on the engine's thread, and its callback posts lookupEnded,
 * which replaces the list with copies of the candidates. Before the shown match changes,
 * storeEdits writes the form back into that match's record, so edits survive switching between
 * matches. takeResult does the same, then moves the shown record out of the list to the caller.
 */
#include "DiscInfoDialog.h"

#include "CoverImage.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A null pointer from the engine becomes an empty string, so an absent value shows as a blank
// field.
QString text(const char* value)
{
    return QString::fromUtf8(value ? value : "");
}

QString field(VLR_DISC* disc, const char* name)
{
    return text(VLRDLL_Disc_Get(disc, name));
}

// Maps a record's source field to the caption used in the match list and the Source row. Any other
// value, an empty one included, reads as entered by hand.
const char* sourceCaption(const QString& source)
{
    if (source == QLatin1String("local"))
        return "local store";
    if (source == QLatin1String("cdtext"))
        return "CD-Text";
    if (source == QLatin1String("musicbrainz"))
        return "MusicBrainz";
    if (source == QLatin1String("cddb"))
        return "CDDB server";
    if (source == QLatin1String("ctdb"))
        return "CUETools database";
    return "entered by hand";
}

// Plain text keeps markup inside fetched data from being rendered as rich text.
QLabel* plainLabel(const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TDiscInfoDialog::TDiscInfoDialog(QWidget* parent, char drive, const VLR_DISC* current)
    : QDialog(parent)
    , drive_(drive)
{
    build();
    VLR_DISC* start = current ? VLRDLL_Disc_Copy(current) : VLRDLL_Disc_Blank(drive);
    // When current is null and the engine gives no blank record, the list stays empty and shown_
    // stays -1. The form then stays empty, and Save reports no disc.
    if (start) {
        matches_.push_back(start);
        // Adding the first item already makes index 0 current and runs the change handler.
        // storeEdits returns at once there because shown_ is still -1.
        Matches->addItem(QString());
        showMatch(0);
    }
}

TDiscInfoDialog::~TDiscInfoDialog()
{
    // Joins the lookup's thread: its callback only posts to this dialog, which is still whole here.
    VLRDLL_Meta_Free(lookup_);
    // Only the records still in the list are freed here. One handed out by takeResult has already
    // left the list.
    for (VLR_DISC* d : matches_)
        VLRDLL_Disc_Free(d);
}

// Creates every widget and wires the handlers before the constructor shows any record. The change
// handler is therefore already live when the first item is added.
void TDiscInfoDialog::build()
{
    setObjectName(QStringLiteral("DiscInfoDialog"));
    setWindowTitle(QStringLiteral("Disc information"));
    // Everything but OK and Cancel scrolls: on a small screen (or at twice the scale) the dialog is cut to
    // the screen and the buttons stay in reach.
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(plainLabel(QStringLiteral("Match:"), this));
    Matches = new QComboBox(this);
    Matches->setObjectName(QStringLiteral("Matches"));
    // The combo's width follows 40 characters rather than the longest match line, which can be
    // long.
    Matches->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Matches->setMinimumContentsLength(40);
    top->addWidget(Matches, 1);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* form = new QFormLayout;
    Album = new QLineEdit(this);
    Artist = new QLineEdit(this);
    Year = new QLineEdit(this);
    // Up to four digits, none of them required. storeEdits trims the year, so blank places of the
    // mask do not reach the record.
    Year->setMaxLength(4);
    Year->setInputMask(QStringLiteral("0000;"));
    Genre = new QLineEdit(this);
    // Caps the free-text fields at 1000 characters, so an overlong fetched value is cut short in
    // the form.
    for (QLineEdit* edit : { Album, Artist, Genre })
        edit->setMaxLength(1000);
    form->addRow(plainLabel(QStringLiteral("Album:"), this), Album);
    form->addRow(plainLabel(QStringLiteral("Artist:"), this), Artist);
    form->addRow(plainLabel(QStringLiteral("Year:"), this), Year);
    form->addRow(plainLabel(QStringLiteral("Genre:"), this), Genre);
    Origin = plainLabel(QString(), this);
    Origin->setObjectName(QStringLiteral("Origin"));
    Origin->setWordWrap(true);
    form->addRow(plainLabel(QStringLiteral("Source:"), this), Origin);
    middle->addLayout(form, 1);
    Cover = plainLabel(QStringLiteral("no cover"), this);
    Cover->setObjectName(QStringLiteral("Cover"));
    // A fixed 140 by 140 box, so showMatch can scale each cover into a known size.
    Cover->setFixedSize(140, 140);
    Cover->setAlignment(Qt::AlignCenter);
    Cover->setFrameShape(QFrame::StyledPanel);
    middle->addWidget(Cover);
    layout->addLayout(middle);

    // Three columns: the number, made read-only in showMatch, then the title and the artist, which
    // storeEdits reads back.
    Tracks = new QTableWidget(0, 3, this);
    Tracks->setObjectName(QStringLiteral("Tracks"));
    Tracks->setHorizontalHeaderLabels(
        { QStringLiteral("No."), QStringLiteral("Title"), QStringLiteral("Artist") });
    Tracks->verticalHeader()->hide();
    Tracks->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Tracks->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Tracks->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    Tracks->setMinimumHeight(180);
    layout->addWidget(Tracks, 1);

    auto* again = new QHBoxLayout;
    Source = new QComboBox(this);
    Source->setObjectName(QStringLiteral("Source"));
    // Each entry carries its VLR_META_* value as item data. Look up again passes the current
    // entry's value to lookUp.
    Source->addItem(QStringLiteral("All sources"), VLR_META_ALL);
    Source->addItem(QStringLiteral("Local store"), VLR_META_LOCAL);
    Source->addItem(QStringLiteral("CD-Text"), VLR_META_CDTEXT);
    Source->addItem(QStringLiteral("MusicBrainz"), VLR_META_MUSICBRAINZ);
    Source->addItem(QStringLiteral("CDDB server"), VLR_META_CDDB);
    LookUpButton = new QPushButton(QStringLiteral("&Look up again"), this);
    LookUpButton->setObjectName(QStringLiteral("LookUpButton"));
    SaveButton = new QPushButton(QStringLiteral("&Save to local store"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    again->addWidget(Source);
    again->addWidget(LookUpButton);
    again->addStretch(1);
    again->addWidget(SaveButton);
    layout->addLayout(again);

    Status = plainLabel(QString(), this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    layout->addWidget(Status);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    outer->addWidget(buttons);
    resize(620, 520);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(LookUpButton, &QPushButton::clicked, this, [this] { lookUp(Source->currentData().toInt()); });
    connect(SaveButton, &QPushButton::clicked, this, [this] {
        // The form is stored first, so the save writes what is on screen. With no shown record, or
        // when the save fails, Status gives the reason, taken from the record's error field.
        storeEdits();
        VLR_DISC* d = shown_ >= 0 ? matches_[static_cast<size_t>(shown_)] : nullptr;
        if (d && VLRDLL_Disc_Save(d))
            Status->setText(QStringLiteral("Saved to the local store."));
        else
            Status->setText(
                QStringLiteral("Not saved: ") + (d ? field(d, "error") : QStringLiteral("no disc")));
    });
    // Edits to the match being left are kept in its record before the new match fills the form.
    // showMatch blocks this signal while it sets the index itself.
    connect(Matches, &QComboBox::currentIndexChanged, this, [this](int index) {
        storeEdits();
        showMatch(index);
    });
}

void TDiscInfoDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore. Only a show
    // requested by the program sizes and centres the dialog.
    if (event->spontaneous())
        return;
    // Within the screen's free area, frame included, then centred on the main window.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        const QRect area = screen->availableGeometry();
        const QMargins frame = vellora::KnownFrame();
        // The size is cut to the free area minus the frame. For example, with a 500-pixel-high
        // area and frame top 31 and bottom 8, the height is min(520, 461) = 461. The floors of 200
        // by 150 apply below that.
        const int width = std::min(620, area.width() - frame.left() - frame.right());
        const int height = std::min(520, area.height() - frame.top() - frame.bottom());
        resize(std::max(width, 200), std::max(height, 150));
    }
    vellora::CentreWindow(this, parentWidget());
}

void TDiscInfoDialog::lookUp(int source)
{
    // Only one lookup runs at a time; a call made while one is running does nothing.
    if (lookup_)
        return;
    lookup_ = VLRDLL_Meta_Lookup(drive_, source, onLookupDone, this);
    if (!lookup_) {
        Status->setText(QStringLiteral("No disc to look up."));
        return;
    }
    // The button stays disabled until lookupEnded clears lookup_.
    LookUpButton->setEnabled(false);
    Status->setText(QStringLiteral("Looking up..."));
}

void VLRCALL TDiscInfoDialog::onLookupDone(VLR_LOOKUP*, void* context)
{
    // On the lookup's thread: only a posted call reaches the dialog.
    auto* dialog = static_cast<TDiscInfoDialog*>(context);
    // The call is queued to the dialog's thread. If the dialog is destroyed before it runs, Qt
    // drops the call because the dialog is its context.
    QMetaObject::invokeMethod(
        dialog, [dialog] { dialog->lookupEnded(); }, Qt::QueuedConnection);
}

void TDiscInfoDialog::lookupEnded()
{
    if (!lookup_)
        return;
    // Meta_Wait gives the number of matches. With none, the old list and its edits stay as they
    // were, and only Status changes.
    const int count = VLRDLL_Meta_Wait(lookup_);
    QString notices = text(VLRDLL_Meta_Notices(lookup_)).trimmed();
    if (count > 0) {
        storeEdits();
        for (VLR_DISC* d : matches_)
            VLRDLL_Disc_Free(d);
        matches_.clear();
        // Candidates the engine cannot copy are skipped, so the list can be shorter than count.
        // Status still reports count.
        for (int i = 0; i < count; ++i)
            if (VLR_DISC* copy = VLRDLL_Disc_Copy(VLRDLL_Meta_Candidate(lookup_, i)))
                matches_.push_back(copy);
        // Signals are blocked while the combo is refilled, so the change handler neither stores
        // the form into a new record nor shows one early. With shown_ at -1, storeEdits leaves
        // every record alone until showMatch(0) runs.
        const QSignalBlocker quiet(Matches);
        Matches->clear();
        for (size_t i = 0; i < matches_.size(); ++i)
            Matches->addItem(QString());
        shown_ = -1;
        showMatch(0);
    }
    Status->setText((count > 0 ? QStringLiteral("%1 found.").arg(count) : QStringLiteral("Not found."))
        + (notices.isEmpty() ? QString() : QStringLiteral("\n") + notices));
    // Freeing and clearing lookup_ lets the next lookUp start, and the button is enabled again.
    VLRDLL_Meta_Free(lookup_);
    lookup_ = nullptr;
    LookUpButton->setEnabled(true);
}

void TDiscInfoDialog::showMatch(int index)
{
    // An out-of-range index, including -1 from an emptied combo, leaves the form as it is.
    if (index < 0 || static_cast<size_t>(index) >= matches_.size())
        return;
    shown_ = index;
    // Each match's line in the list: where it came from, album and artist, what tells it apart.
    for (size_t i = 0; i < matches_.size(); ++i) {
        VLR_DISC* d = matches_[i];
        QString line = QString::fromLatin1(sourceCaption(field(d, "source"))) + QStringLiteral(": ")
            + field(d, "albumartist") + QStringLiteral(" - ") + field(d, "album");
        if (!field(d, "note").isEmpty())
            line += QStringLiteral("  [") + field(d, "note") + QStringLiteral("]");
        Matches->setItemText(static_cast<int>(i), line);
    }
    // The index is set with signals blocked, so this call does not run the change handler and
    // store the form into the wrong record.
    const QSignalBlocker quiet(Matches);
    Matches->setCurrentIndex(index);
    VLR_DISC* d = matches_[static_cast<size_t>(index)];
    Album->setText(field(d, "album"));
    Artist->setText(field(d, "albumartist"));
    Year->setText(field(d, "year"));
    Genre->setText(field(d, "genre"));
    QString origin = QString::fromLatin1(sourceCaption(field(d, "source")));
    for (const char* id : { "musicbrainz_albumid", "freedb_id" })
        if (!field(d, id).isEmpty())
            origin += QStringLiteral("\n") + QString::fromLatin1(id) + QStringLiteral(": ") + field(d, id);
    Origin->setText(origin);
    // The cover bytes pass through DecodeCover, which turns down anything but a bounded JPEG or
    // PNG. A missing or refused cover shows the words no cover instead, which also clears the last
    // pixmap.
    uint32_t size = 0;
    const char* mime = nullptr;
    const uint8_t* bytes = VLRDLL_Disc_Cover(d, &size, &mime);
    if (const QImage cover = vellora::DecodeCover(bytes, size); !cover.isNull())
        Cover->setPixmap(
            QPixmap::fromImage(cover).scaled(Cover->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Cover->setText(QStringLiteral("no cover"));
    const int count = VLRDLL_Disc_TrackCount(d);
    // The row count follows the shown record, so extra rows left from a longer match are dropped.
    Tracks->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        auto* number = new QTableWidgetItem(text(VLRDLL_Disc_GetTrack(d, i, "number")));
        number->setFlags(Qt::ItemIsEnabled);
        Tracks->setItem(i, 0, number);
        Tracks->setItem(i, 1, new QTableWidgetItem(text(VLRDLL_Disc_GetTrack(d, i, "title"))));
        Tracks->setItem(i, 2, new QTableWidgetItem(text(VLRDLL_Disc_GetTrack(d, i, "artist"))));
    }
}

void TDiscInfoDialog::storeEdits()
{
    // Nothing is stored while no record is shown, which is the case before the first showMatch and
    // during a refill.
    if (shown_ < 0 || static_cast<size_t>(shown_) >= matches_.size())
        return;
    VLR_DISC* d = matches_[static_cast<size_t>(shown_)];
    VLRDLL_Disc_Set(d, "album", Album->text().toUtf8().constData());
    VLRDLL_Disc_Set(d, "albumartist", Artist->text().toUtf8().constData());
    VLRDLL_Disc_Set(d, "year", Year->text().trimmed().toUtf8().constData());
    VLRDLL_Disc_Set(d, "genre", Genre->text().toUtf8().constData());
    // Stops at the shorter of the table and the record, so a table out of step never writes past
    // the record's tracks. A missing cell writes an empty string.
    for (int i = 0; i < Tracks->rowCount() && i < VLRDLL_Disc_TrackCount(d); ++i) {
        for (int column : { 1, 2 }) {
            const QTableWidgetItem* item = Tracks->item(i, column);
            VLRDLL_Disc_SetTrack(
                d, i, column == 1 ? "title" : "artist", item ? item->text().toUtf8().constData() : "");
        }
    }
}

VLR_DISC* TDiscInfoDialog::takeResult()
{
    // The form is stored first, so the result carries the last edits.
    storeEdits();
    if (shown_ < 0 || static_cast<size_t>(shown_) >= matches_.size())
        return nullptr;
    VLR_DISC* result = matches_[static_cast<size_t>(shown_)];
    // Removing the record from the list keeps the destructor from freeing it. With shown_ at -1, a
    // second call returns null.
    matches_.erase(matches_.begin() + shown_);
    shown_ = -1;
    return result;
}

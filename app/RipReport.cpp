/*
 * Builds the end report of a whole-disc rip from a DiscRipReport. It shows a heading and a
 * summary, advice when there is any, one table row per track, the log path and an optional offset
 * search. DescribeTrack, RipReportHeading and RipReportAdvice turn the report into text, and the
 * constructor lays out that text from top to bottom. FindOffset runs the engine's offset search on
 * a thread of its own while a nested event loop keeps the dialog responsive. It then offers to
 * store the offset it found in the saved rip settings.
 */
#include "RipReport.h"

#include "AppMessage.h"
#include "Base.h"
#include "FlatControls.h"
#include "Product.h"
#include "RipSettings.h"
#include "WindowPlacement.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Formats a count with its word, for example 3 and "unreadable" give "3 unreadable".
QString count(uint32_t n, const char* what)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(what));
}

} // namespace

RipReportRow DescribeTrack(const DiscRipTrackResult& t)
{
    RipReportRow row;
    // Track 0 is the hidden audio before track 1.
    row.track = t.track == 0 ? QStringLiteral("hidden") : QString::number(t.track);
    // Only the file name is shown; the dialog puts the full path in the row's tool tip.
    row.file = QFileInfo(t.path).fileName();
    switch (t.status) {
    case VLR_TRACK_DONE:
        row.verdict = t.verdict;
        break;
    // Checked in this order: a removed partial file comes first, then an earlier file that was
    // kept, and otherwise the file is left incomplete.
    case VLR_TRACK_CANCELLED:
        row.verdict = t.partialRemoved ? QStringLiteral("stopped, unfinished file removed")
            : t.earlierKept            ? QStringLiteral("stopped, earlier file kept")
                                       : QStringLiteral("stopped, file incomplete");
        break;
    case VLR_TRACK_FAILED:
        row.verdict = QStringLiteral("failed, no file");
        break;
    default:
        row.verdict = QStringLiteral("not ripped");
        break;
    }
    // Only counts above zero are listed. For example, 3 unreadable, 0 unstable, 1 repaired and a
    // second read give "3 unreadable, 1 repaired, read again".
    QStringList sectors;
    if (t.unreadable)
        sectors << count(t.unreadable, "unreadable");
    if (t.unstable)
        sectors << count(t.unstable, "unstable");
    if (t.repaired)
        sectors << count(t.repaired, "repaired");
    if (t.readAgain)
        sectors << QStringLiteral("read again");
    row.sectors = sectors.join(QStringLiteral(", "));
    return row;
}

namespace {

// Counts the tracks whose AccurateRip result says they do not match the database.
int notAccurate(const DiscRipReport& report)
{
    return static_cast<int>(std::count_if(report.tracks.begin(), report.tracks.end(),
        [](const DiscRipTrackResult& t) { return t.arResult == VLR_AR_NOT_ACCURATE; }));
}

QString tracks(int n)
{
    return n == 1 ? QStringLiteral("1 track") : QStringLiteral("%1 tracks").arg(n);
}

} // namespace

QString RipReportHeading(const DiscRipReport& report)
{
    // Exit status 0 is a clean rip, 3 means unreadable sectors, 4 means tracks not proven right
    // and 130 means the user stopped the rip; any other status is a failure.
    switch (report.exitStatus) {
    case 0:
        return QStringLiteral("Convert completed! ");
    case 3:
        return QStringLiteral("The rip finished with errors: some sectors could not be read.");
    case 4:
        // One mismatch reads "1 track does not match" and two read "2 tracks do not match". With
        // no mismatch the general line below is used.
        if (const int n = notAccurate(report))
            return QStringLiteral("The rip finished, but %1 %2 not match the AccurateRip database.")
                .arg(tracks(n), n == 1 ? QStringLiteral("does") : QStringLiteral("do"));
        return QStringLiteral("The rip finished, but some tracks could not be proven right.");
    case 130: {
        // Only finished tracks count; 4 done out of 12 gives "4 of 12 tracks complete".
        const auto done = std::count_if(report.tracks.begin(), report.tracks.end(),
            [](const DiscRipTrackResult& t) { return t.status == VLR_TRACK_DONE; });
        return QStringLiteral("The rip was stopped: %1 of %2 complete.")
            .arg(done)
            .arg(tracks(static_cast<int>(report.tracks.size())));
    }
    default:
        return QStringLiteral("The rip failed.");
    }
}

QString RipReportAdvice(const DiscRipReport& report)
{
    // Statuses 0 and the default give an empty text, and the constructor then hides the advice
    // label.
    switch (report.exitStatus) {
    case 3:
        return QStringLiteral("The files hold silence where the disc could not be read. Clean the disc and "
                              "rip those tracks again with the secure read mode (File > Options), or try "
                              "another "
                              "drive.");
    case 4:
        if (notAccurate(report) > 0)
            return QStringLiteral(
                "Their audio differs from what other rips of this disc gave. Rip them "
                "again with the secure read mode (File > Options). If every track is off, the "
                "drive's read offset may be wrong: Find read offset measures it.");
        return QStringLiteral("Sectors whose reads never agreed may hold wrong audio. Clean the disc and rip "
                              "those tracks again with the secure read mode (File > Options).");
    case 130:
        return QStringLiteral("A track cut short by the stop has no file (an earlier file of its name stays "
                              "as it was); rip it again to complete the disc.");
    default:
        return {};
    }
}

TRipReport::TRipReport(QWidget* owner, const DiscRipReport& report)
    : QDialog(owner, vellora::kDialogFlags)
{
    vellora::KeepFromMinimising(this);
    setObjectName(QStringLiteral("fmRipReport"));
    setWindowTitle(QStringLiteral("Vellora"));
    setFont(vellora::DialogFont());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, vellora::kFormColor);
    setPalette(palette);
    const int width = 700;

    LabelHeading = vellora::MakeHeading(this, "LabelHeading", RipReportHeading(report), QPoint(10, 10));
    LabelHeading->setTextFormat(Qt::PlainText);
    // Any status other than 0 turns the heading red.
    if (report.exitStatus != 0) // the success colour is for a clean rip only
        LabelHeading->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The longer headings of a rip that was not clean read whole: the label takes the dialog's width.
    LabelHeading->setGeometry(10, 10, width - 20, LabelHeading->sizeHint().height());
    LabelSummary = vellora::MakeLabel(this, "LabelSummary", report.summary, QPoint(10, 32));
    LabelSummary->setTextFormat(Qt::PlainText);
    LabelSummary->setGeometry(10, 32, width - 20, 18);
    // The vertical position of the next row; each section adds its height and a gap.
    int top = 56;
    LabelAdvice = vellora::MakeLabel(this, "LabelAdvice", RipReportAdvice(report), QPoint(10, top));
    LabelAdvice->setTextFormat(Qt::PlainText);
    LabelAdvice->setWordWrap(true);
    if (LabelAdvice->text().isEmpty()) {
        LabelAdvice->hide();
    } else {
        // The advice wraps, so its height comes from the text at the label's full width and grows
        // with longer advice.
        const int height = LabelAdvice->heightForWidth(width - 20);
        LabelAdvice->setGeometry(10, top, width - 20, height);
        top += height + 8;
    }

    ListTracks = new QTreeWidget(this);
    ListTracks->setObjectName(QStringLiteral("ListTracks"));
    // The list is 200 pixels high, and moving down by 212 below leaves a 12 pixel gap.
    ListTracks->setGeometry(10, top, width - 20, 200);
    ListTracks->setRootIsDecorated(false);
    ListTracks->setHeaderLabels({ QStringLiteral("Track"), QStringLiteral("File"),
        QStringLiteral("AccurateRip"), QStringLiteral("Sectors") });
    for (const DiscRipTrackResult& track : report.tracks) {
        const RipReportRow row = DescribeTrack(track);
        // Each row is parented to the list, which owns it; the values follow the header's column
        // order.
        auto* item = new QTreeWidgetItem(ListTracks, { row.track, row.file, row.verdict, row.sectors });
        item->setToolTip(1, vellora::PlainToolTip(track.path));
        item->setToolTip(2, vellora::PlainToolTip(row.verdict));
    }
    // Verdicts and sector counts read whole; a long file name gives way (its tool tip has the path).
    ListTracks->header()->resizeSections(QHeaderView::ResizeToContents);
    // After fitting all columns to their contents, the file column is capped at 230 pixels.
    ListTracks->header()->resizeSection(1, std::min(ListTracks->header()->sectionSize(1), 230));
    top += 212;

    vellora::MakeLabel(this, "LabelLog", QStringLiteral("Log"), QPoint(10, top + 4));
    EditLog = vellora::MakeFlatEdit(this, "EditLog", QRect(40, top, width - 150, 21));
    EditLog->setReadOnly(true);
    ButtonOpenLog = vellora::MakeFlatButton(
        this, "ButtonOpenLog", QStringLiteral("Open log"), QRect(width - 100, top, 90, 23));
    // Without a log the button is disabled and the field shows a placeholder.
    if (report.logPath.isEmpty()) {
        EditLog->setText(QStringLiteral("(no log was written)"));
        ButtonOpenLog->setEnabled(false);
    } else {
        EditLog->setText(report.logPath);
    }
    connect(ButtonOpenLog, &QPushButton::clicked, this,
        [this, path = report.logPath] { vellora::OpenLocalFile(path, this); });
    top += 34;

    // Tracks the database disagrees with may all be off by the drive's read offset: measure it here.
    ButtonFindOffset = vellora::MakeFlatButton(
        this, "ButtonFindOffset", QStringLiteral("Find read offset"), QRect(10, top, 120, 23));
    // Shown only when at least one track does not match and the report names a drive.
    ButtonFindOffset->setVisible(notAccurate(report) > 0 && report.drive != 0);
    connect(
        ButtonFindOffset, &QPushButton::clicked, this, [this, drive = report.drive] { FindOffset(drive); });

    ButtonOk
        = vellora::MakeFlatButton(this, "ButtonOk", QStringLiteral("OK"), QRect(width - 85, top, 75, 23));
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    // The fixed height leaves 10 pixels under the 23 pixel high buttons.
    setFixedSize(width, top + 33);
}

void TRipReport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main window, frame included, as the rip dialog before it.
    if (!event->spontaneous())
        vellora::CentreWindow(this, parentWidget());
}

void TRipReport::FindOffset(DriveLetter drive)
{
    // The whole disc is read once: on a thread of its own, the report staying responsive meanwhile.
    ButtonFindOffset->setEnabled(false);
    const QString caption = ButtonFindOffset->text();
    ButtonFindOffset->setText(QStringLiteral("Reading the disc..."));
    // Shared with the thread through a shared_ptr. Only done is atomic; the other fields are
    // written before done is set and read only after the loop has seen it.
    struct Result {
        std::atomic<bool> done { false };
        int32_t found = 0;
        int32_t offset = 0;
        uint32_t confidence = 0;
        char why[512] = "";
    };
    auto result = std::make_shared<Result>();
    std::thread worker([result, drive] {
        result->found = VLRDLL_Verify_FindOffset(
            drive, &result->offset, &result->confidence, result->why, sizeof result->why);
        result->done = true;
    });
    QEventLoop wait;
    QTimer poll;
    // Checks every 50 ms and ends the nested loop once the thread is done.
    connect(&poll, &QTimer::timeout, &wait, [&] {
        if (result->done)
            wait.quit();
    });
    poll.start(50);
    // The nested loop keeps the dialog painting and handling input, and the disabled button keeps
    // the search from starting twice.
    wait.exec();
    // done is set as the thread's last step, so this join returns almost at once.
    worker.join();
    ButtonFindOffset->setText(caption);
    ButtonFindOffset->setEnabled(true);
    // On failure the engine's reason, read as UTF-8, is shown and nothing is saved.
    if (!result->found) {
        vellora::ShowBox(this,
            QStringLiteral("The read offset could not be found: ") + QString::fromUtf8(result->why),
            vellora::BoxIcon::Error);
        return;
    }
    // Read fresh, so the comparison and the write use the settings as they are stored now.
    RipSettings settings = ReadRipSettings();
    // An offset equal to the saved one cannot explain the mismatches, so the user is pointed to
    // the secure read mode instead.
    if (result->offset == settings.readOffset) {
        vellora::ShowBox(this,
            QStringLiteral("The drive's read offset is %1 samples, as set: the offset is not the cause. Rip "
                           "the tracks again with the secure read mode.")
                .arg(result->offset),
            vellora::BoxIcon::Information);
        return;
    }
    // Any answer other than Yes leaves the saved settings unchanged.
    if (vellora::ShowBox(this,
            QStringLiteral("The drive's read offset is %1 samples (confidence %2); %3 samples are set. Use "
                           "%1 for the next rips?")
                .arg(result->offset)
                .arg(result->confidence)
                .arg(settings.readOffset),
            vellora::BoxIcon::Question, vellora::BoxButtons::YesNo)
        != vellora::BoxResult::Yes)
        return;
    // Only the offset changes; every other rip setting is written back as it was read.
    settings.readOffset = result->offset;
    try {
        WriteRipSettings(settings);
    } catch (const ERegistryException& error) {
        vellora::ShowErrorBox(QString::fromUtf8(error.what()));
    }
}

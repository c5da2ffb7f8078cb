#include "RipReport.h"

#include "Base.h"
#include "FlatControls.h"
#include "Product.h"
#include "WindowPlacement.h"

#include <QFileInfo>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

QString count(uint32_t n, const char* what)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(what));
}

} // namespace

RipReportRow DescribeTrack(const DiscRipTrackResult& t)
{
    RipReportRow row;
    row.track = t.track == 0 ? QStringLiteral("hidden") : QString::number(t.track);
    row.file = QFileInfo(t.path).fileName();
    switch (t.status) {
    case VLR_TRACK_DONE:
        row.verdict = t.verdict;
        break;
    case VLR_TRACK_CANCELLED:
        row.verdict = QStringLiteral("stopped, file incomplete");
        break;
    case VLR_TRACK_FAILED:
        row.verdict = QStringLiteral("failed, no file");
        break;
    default:
        row.verdict = QStringLiteral("not ripped");
        break;
    }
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

QString RipReportHeading(const DiscRipReport& report)
{
    switch (report.exitStatus) {
    case 3:
        return QStringLiteral(
            "Convert completed! Some sectors could not be read; the files hold silence there.");
    case 4:
        return QStringLiteral("Convert completed! Some tracks could not be proven right.");
    default:
        return QStringLiteral("Convert completed! ");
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
    LabelSummary = vellora::MakeLabel(this, "LabelSummary", report.summary, QPoint(10, 32));
    LabelSummary->setTextFormat(Qt::PlainText);
    LabelSummary->setGeometry(10, 32, width - 20, 18);

    ListTracks = new QTreeWidget(this);
    ListTracks->setObjectName(QStringLiteral("ListTracks"));
    ListTracks->setGeometry(10, 56, width - 20, 200);
    ListTracks->setRootIsDecorated(false);
    ListTracks->setHeaderLabels({ QStringLiteral("Track"), QStringLiteral("File"),
        QStringLiteral("AccurateRip"), QStringLiteral("Sectors") });
    for (const DiscRipTrackResult& track : report.tracks) {
        const RipReportRow row = DescribeTrack(track);
        auto* item = new QTreeWidgetItem(ListTracks, { row.track, row.file, row.verdict, row.sectors });
        item->setToolTip(1, vellora::PlainToolTip(track.path));
        item->setToolTip(2, vellora::PlainToolTip(row.verdict));
    }
    // Verdicts and sector counts read whole; a long file name gives way (its tool tip has the path).
    ListTracks->header()->resizeSections(QHeaderView::ResizeToContents);
    ListTracks->header()->resizeSection(1, std::min(ListTracks->header()->sectionSize(1), 230));

    vellora::MakeLabel(this, "LabelLog", QStringLiteral("Log"), QPoint(10, 268));
    EditLog = vellora::MakeFlatEdit(this, "EditLog", QRect(40, 264, width - 150, 21));
    EditLog->setReadOnly(true);
    ButtonOpenLog = vellora::MakeFlatButton(
        this, "ButtonOpenLog", QStringLiteral("Open log"), QRect(width - 100, 264, 90, 23));
    if (report.logPath.isEmpty()) {
        EditLog->setText(QStringLiteral("(no log was written)"));
        ButtonOpenLog->setEnabled(false);
    } else {
        EditLog->setText(report.logPath);
    }
    connect(ButtonOpenLog, &QPushButton::clicked, this,
        [this, path = report.logPath] { vellora::OpenLocalFile(path, this); });

    ButtonOk
        = vellora::MakeFlatButton(this, "ButtonOk", QStringLiteral("OK"), QRect(width - 85, 298, 75, 23));
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(width, 331);
}

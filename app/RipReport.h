// TRipReport: the end of a whole-disc rip. Says whether every file is complete and proven, lists each
// track with its file, the database's verdict and the sectors that needed re-reading or stayed
// unreadable, and offers the log beside the files.
#pragma once

#include "DiscRipRun.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The report's words for one track: file name, verdict, sectors ("" when all read cleanly).
struct RipReportRow {
    QString track;
    QString file;
    QString verdict;
    QString sectors;
};
RipReportRow DescribeTrack(const DiscRipTrackResult& track);

// The heading: "Convert completed! " for a clean rip only; otherwise what happened.
QString RipReportHeading(const DiscRipReport& report);
// What to do about a rip that was not clean ("" for a clean one).
QString RipReportAdvice(const DiscRipReport& report);

class TRipReport : public QDialog {
    Q_OBJECT

public:
    TRipReport(QWidget* owner, const DiscRipReport& report);

    QLabel* LabelHeading = nullptr;
    QLabel* LabelSummary = nullptr;
    QLabel* LabelAdvice = nullptr; // what to do, when the rip was not clean
    QTreeWidget* ListTracks = nullptr;
    QLineEdit* EditLog = nullptr; // the log's path, selectable to copy
    QPushButton* ButtonOpenLog = nullptr;
    QPushButton* ButtonFindOffset = nullptr; // shown when tracks do not match the database
    QPushButton* ButtonOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Measures the drive's read offset and offers it for the next rips.
    void FindOffset(DriveLetter drive);
};

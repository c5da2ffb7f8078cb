// TfmOutputSelect: the rip dialog. The settings page takes the output folder and two options; Convert
// checks and saves the folder and starts RipWorker, which hands the ticked tracks of the main window's
// list to the engine one after the other, to MP3 (Mode 0) or WAV (any other Mode). FLAC (Mode 2), the
// variable bit rate, encoding in parallel and the careful read modes go through the whole-disc rip
// instead (DiscRipRun), whose results the opener shows in the end report.
#pragma once

#include "DiscRipRun.h"
#include "RunDialog.h"
#include "vlr_dll.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One row of the track list as the rip worker sees it.
struct RipTrackRow {
    bool ticked = false; // the row's tick (image index 1)
    QString title; // the title column, as the list shows it
    uint32_t trackNumber = 0; // the row's data
};

// What the rip worker reads of the main window; every call is made on the GUI thread.
class RipTrackSource {
public:
    virtual ~RipTrackSource() = default;
    virtual DriveLetter CurrentDrive() const = 0;
    virtual int32_t TickedTrackCount() const = 0;
    virtual int ItemCount() const = 0;
    // Nullopt when the list no longer has that row.
    virtual std::optional<RipTrackRow> Item(int index) const = 0;
    // A copy of the disc's record (album, artists, ids, cover) for the tags, owned by the caller; null
    // when nothing is known of the disc.
    virtual VLR_DISC* CopyDiscRecord() const { return nullptr; }
};

// The rip dialog's modes.
inline constexpr int32_t kRipModeMp3 = 0;
inline constexpr int32_t kRipModeWav = 1;
inline constexpr int32_t kRipModeFlac = 2;

// A ripped file with silence where the disc could not be read.
struct UnreadableFile {
    QString name; // the file's name, without the folder
    uint32_t sectors = 0;
};

// What a run that the user stopped left behind (the one-by-one rip).
struct RipStopReport {
    bool stopped = false; // the engine stopped a track at the user's request
    QStringList complete; // names of the files the run completed, in rip order
    QString unfinished; // the name of the file whose track was stopped
    bool unfinishedRemoved = false; // its part was removed
    bool earlierKept = false; // a file of that name was there before and stays as it was
};

class TfmOutputSelect : public TRunDialog {
    Q_OBJECT

public:
    TfmOutputSelect(QWidget* owner, const RipTrackSource& tracks);
    ~TfmOutputSelect() override;

    // 0: CD to MP3; 2: CD to FLAC; any other value: CD to WAV. Set by the opener before showing.
    int32_t Mode = 0;

    // Settings page
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* FlatButton1 = nullptr; // "..."
    QCheckBox* CheckBox1 = nullptr; // open the folder afterwards
    QCheckBox* CheckBox2 = nullptr; // overwrite without asking
    QPushButton* FlatButton2 = nullptr; // "Convert"
    QPushButton* FlatButton3 = nullptr; // "Cancel"
    // Progress page
    QLabel* Label3 = nullptr;
    QPushButton* FlatButton4 = nullptr; // "&Cancel"

    // The folder shown when none was saved.
    static QString DefaultFolder();

    // After a run (GUI thread): the files of the run that hold unreadable sectors, in rip order.
    const std::vector<UnreadableFile>& UnreadableFiles() const { return unreadable_; }
    // After a whole-disc run (GUI thread): its results; null when the run took the per-track way.
    const DiscRipReport* WholeDiscReport() const { return report_ ? &*report_ : nullptr; }
    // After a one-by-one run (GUI thread): what a stop left behind.
    const RipStopReport& StopReport() const { return stop_; }

public Q_SLOTS:
    void FlatButton1Click();
    void FlatButton2Click();
    void FlatButton4Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    std::optional<int> RipWorker();
    struct RunStart;
    std::optional<int> TrackWorker(const RunStart& start);
    std::optional<int> WholeDiscWorker(const RunStart& start);
    // Worker thread: one track to path; 1 when the file is complete (unreadable sectors noted), else 0.
    int32_t RipTrack(DriveLetter drive, uint32_t track, bool mp3, const char* path);

    const RipTrackSource& tracks_;
    std::vector<UnreadableFile> unreadable_; // written by the worker, read once it has ended
    std::optional<DiscRipReport> report_; // the same
    RipStopReport stop_; // the same
};

// The message at the end of a run that went through the whole list: "Convert completed! ", or, when
// sectors could not be read, no success: which files hold silence for them and what to do.
QString RipCompletionText(const std::vector<UnreadableFile>& unreadable);
// The message after a run the user stopped: which files are complete, what became of the stopped one.
QString RipStoppedText(const RipStopReport& stop);

// The dialog while it exists (set by its creation, cleared by its destruction). While it is set, disc
// notices must not rebuild the track list the worker reads.
extern TfmOutputSelect* fmOutputSelect;

// The rip dialog's progress callback: moves the gauge of the run on the calling thread.
int32_t VLRCALL RipProgress(uint32_t percent);

// TRunDialog: what the rip dialog and the file converter dialog share. A settings page and a progress
// page at the same place (the client area takes the size of the visible one), the folder checks of
// Convert, and one run: a worker thread that works through a list of jobs while the dialog's modal loop
// runs, moves the gauge through the engine's progress callback and ends the dialog with OK (the whole
// list done) or Cancel (stopped, or the engine failed).
//
// The worker never touches a widget: its reads, the overwrite question and the end of the run are
// blocking calls on the GUI thread, the gauge and the file name are posted. The dialog does not close
// while its worker runs; a stop request makes the engine return at its next progress report.
#pragma once

#include "WorkerLink.h"

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

class QFrame;
class QLineEdit;
class QProgressBar;
class TPathLabel;

// The results a dialog ends with.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TRunDialog : public QDialog {
    Q_OBJECT

public:
    ~TRunDialog() override;

    // The pages and the progress page's controls (made by the dialogs themselves).
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    TPathLabel* LabelFileName = nullptr;
    QProgressBar* FlatGauge1 = nullptr;

    // Set: the worker must stop, or has finished.
    std::atomic<bool> StopFlag { false };

    // Whether a worker is running (GUI thread).
    bool Working() const { return working_; }

    // The close query: refused while the worker runs (the run is asked to stop instead).
    bool FormCloseQuery();

    // The dialog whose worker runs on the calling thread (null on any other thread): how the engine's
    // progress callback, which carries no context, finds its run.
    static TRunDialog* CurrentRun();
    // Worker thread: moves the gauge; the progress callback's answer (1: go on, 0: stop).
    int32_t Progress(uint32_t percent);

    // Gauge position while job jobsDone of total is at percent (unsigned division, as the gauge shows it).
    static uint32_t GaugePosition(uint32_t jobsDone, uint32_t percent, uint32_t jobTotal);

protected:
    explicit TRunDialog(QWidget* owner);

    // Shows one page and hides the other; the client area takes its size.
    void ShowPage(QFrame* page);

    // Convert's checks of an output folder edit: not empty, at most 259 bytes, one trailing separator
    // removed (the text goes back into the edit), one level created, then the folder must exist. Each
    // refusal shows its message and gives nullopt.
    std::optional<QString> CheckOutputFolder(QLineEdit* edit);

    // Starts the worker on the run's list and shows the progress page. work runs on the worker thread
    // and returns the dialog's result (mrOk or mrCancel), or nullopt when the dialog went away under it.
    void StartRun(std::function<std::optional<int>()> work);

    // One item of a run, as a dialog's worker describes it.
    struct RunStep {
        enum class Kind { Write, Skip, Stop }; // Skip: nothing to write; Stop: end the run as cancelled
        Kind kind = Kind::Write;
        QString path;
        bool overwrite = false;
        // The engine's work on the file's 8-bit path, reporting through Progress; nonzero when complete.
        std::function<int32_t(const char* path)> write;

        static RunStep Skip() { return { Kind::Skip, {}, false, {} }; }
        static RunStep Stop() { return { Kind::Stop, {}, false, {} }; }
    };
    // Worker thread: the one job loop of both dialogs. step(i) describes item i of count (nullopt: the
    // dialog went away); a file written or declined at the overwrite question counts one of jobTotal.
    // Returns mrOk, mrCancel (stopped, or the engine failed) or nullopt (the dialog went away).
    std::optional<int> RunJobs(
        int count, uint32_t jobTotal, const std::function<std::optional<RunStep>(int index)>& step);

    // Worker thread: the blocking and posted ways to the GUI thread.
    vellora::WorkerLink& Link() { return link_; }
    // Worker thread: the counts of the run.
    uint32_t JobTotal = 1;
    uint32_t JobsDone = 0;
    // Worker thread: shows the file being written.
    void ShowFileName(const QString& path);
    // GUI thread: the overwrite rule; true when the file may be written. The question offers "to all"
    // answers, which stand for the rest of the run.
    bool MayWrite(const QString& path, bool overwrite);

    // GUI thread: stops the run and waits for its worker. Each dialog calls it first in its destructor,
    // before its own members go away.
    void EndRun();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FinishRun(int result);

    vellora::WorkerLink link_;
    std::thread worker_;
    bool working_ = false;
    uint32_t shownGauge_ = 0; // worker thread: the last value posted
    std::optional<bool> overwriteAll_; // GUI thread: the run's "yes to all" (true) or "no to all" (false)
};

namespace vellora {

// Joins a folder and a file name with one separator.
QString JoinPath(const QString& folder, const QString& name);

// The message boxes the two dialogs share.
inline const QString kNoOutputFolder = QStringLiteral("Please specify the output directory! ");
inline const QString kCannotCreateFolder
    = QStringLiteral("Can not create the specified directory! Please check your harddisk. ");
inline const QString kAlreadyExists = QStringLiteral("\nalready exists, overwrite it? ");

// The longest folder text Convert takes, in bytes of the system's 8-bit encoding.
inline constexpr int kMaxFolderBytes = 259;

} // namespace vellora

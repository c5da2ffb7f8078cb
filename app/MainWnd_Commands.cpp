// Rip, file conversion and options commands: each makes a fresh dialog owned by the main window, shows
// it modally, reports a completed run and frees the dialog, whatever it returned.
#include "MainWnd.h"

#include "AppMessage.h"
#include "Converter.h"
#include "Option.h"
#include "Output.h"
#include "Product.h"
#include "RipReport.h"
#include "RipSettings.h"

#include <QCheckBox>
#include <QLineEdit>

#include <memory>

namespace {

// The main window's track list as the rip worker reads it (always on the GUI thread).
class MainWndTracks : public RipTrackSource {
public:
    explicit MainWndTracks(const TfmMainWnd& window)
        : window_(window)
    { }
    DriveLetter CurrentDrive() const override { return window_.CurrentDrive(); }
    int32_t TickedTrackCount() const override { return window_.TickedTrackCount(); }
    int ItemCount() const override { return window_.TrackRowCount(); }
    std::optional<RipTrackRow> Item(int index) const override
    {
        const auto row = window_.TrackRowAt(index);
        if (!row)
            return std::nullopt;
        return RipTrackRow { row->ticked, row->title, row->trackNumber };
    }
    VLR_DISC* CopyDiscRecord() const override
    {
        return window_.DiscMetadata() ? VLRDLL_Disc_Copy(window_.DiscMetadata()) : nullptr;
    }

private:
    const TfmMainWnd& window_;
};

// Tells the main window that a rip dialog is open for as long as it lives.
class RipDialogOpen {
public:
    explicit RipDialogOpen(TfmMainWnd& window)
        : window_(window)
    {
        window_.SetRipDialogOpen(true);
    }
    ~RipDialogOpen() { window_.SetRipDialogOpen(false); }
    RipDialogOpen(const RipDialogOpen&) = delete;
    RipDialogOpen& operator=(const RipDialogOpen&) = delete;

private:
    TfmMainWnd& window_;
};

void StartRip(TfmMainWnd* window, int32_t mode)
{
    if (!window->CheckReady())
        return;
    const MainWndTracks tracks(*window);
    // Disc notices wait while the dialog is open, so the worker never reads a list rebuilt under it.
    // The guard outlives the dialog: what waited is applied once the dialog is gone.
    const RipDialogOpen open(*window);
    const auto dialog = std::make_unique<TfmOutputSelect>(window, tracks);
    dialog->Mode = mode;
    const int result = dialog->exec();
    if (const DiscRipReport* report = dialog->WholeDiscReport()) {
        // The whole-disc rip ends with its report; a failure says why (a stop by the user says nothing).
        // A stopped rip ends with its report too: which tracks are complete, which files were removed.
        if (result == mrOk || report->exitStatus == 130) {
            TRipReport(window, *report).exec();
            if (result == mrOk && dialog->CheckBox1->isChecked())
                vellora::OpenLocalFile(dialog->Edit1->text(), window);
        } else {
            vellora::ShowBox(window,
                QStringLiteral("The rip failed: ")
                    + (report->error.isEmpty() ? QStringLiteral("unknown reason") : report->error),
                vellora::BoxIcon::Error);
        }
        return;
    }
    if (result != mrOk) {
        // A stop says what is complete and what became of the track it cut short.
        if (dialog->StopReport().stopped)
            vellora::ShowBox(window, RipStoppedText(dialog->StopReport()), vellora::BoxIcon::Warning);
        return;
    }
    // Unreadable sectors make it no plain success: the files are whole, but with silence in them.
    const std::vector<UnreadableFile>& unreadable = dialog->UnreadableFiles();
    vellora::ShowBox(window, RipCompletionText(unreadable),
        unreadable.empty() ? vellora::BoxIcon::Information : vellora::BoxIcon::Warning);
    if (dialog->CheckBox1->isChecked())
        vellora::OpenLocalFile(dialog->Edit1->text(), window);
}

void RunConverter(TfmMainWnd* window, int32_t mode)
{
    const auto dialog = std::make_unique<TfmConverter>(window);
    dialog->Mode = mode;
    if (dialog->exec() != mrOk)
        return;
    vellora::ShowBox(window,
        mode != 0 ? QStringLiteral("Convert WAV to MP3 completed! ")
                  : QStringLiteral("Convert MP3 to WAV completed! "),
        vellora::BoxIcon::Information);
    if (dialog->CheckBox1->isChecked())
        vellora::OpenLocalFile(dialog->FlatEdit2->text(), window);
}

} // namespace

void TfmMainWnd::ImageButton1Click()
{
    // The rip button makes what the options' format says; MP3 unless FLAC was chosen.
    StartRip(this, ReadRipSettings().format == RipFormat::Flac ? kRipModeFlac : kRipModeMp3);
}

void TfmMainWnd::N31Click()
{
    StartRip(this, 0);
}

void TfmMainWnd::CDtoMP31Click()
{
    StartRip(this, 0);
}

void TfmMainWnd::N41Click()
{
    StartRip(this, 1);
}

void TfmMainWnd::CDtoWAV1Click()
{
    StartRip(this, 1);
}

void TfmMainWnd::CDtoFLACClick()
{
    StartRip(this, kRipModeFlac);
}

void TfmMainWnd::WAVtoMP32Click()
{
    RunConverter(this, 1);
}

void TfmMainWnd::MP3toWAV2Click()
{
    RunConverter(this, 0);
}

void TfmMainWnd::ImageButton6Click()
{
    RunConverter(this, 0);
}

void TfmMainWnd::Options2Click()
{
    TfmOptions dialog(this);
    dialog.exec();
    ShowRipFormat();
}

#include "RunDialog.h"

#include "AppMessage.h"
#include "Base.h"
#include "FlatControls.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QShowEvent>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

namespace {

thread_local TRunDialog* tCurrentRun = nullptr;

#ifdef Q_OS_WIN
bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}
#else
bool isSeparator(QChar c)
{
    return c == QLatin1Char('/');
}
#endif

} // namespace

namespace vellora {

QString JoinPath(const QString& folder, const QString& name)
{
    if (!folder.isEmpty() && isSeparator(folder.back()))
        return folder + name;
    return folder + QDir::separator() + name;
}

} // namespace vellora

TRunDialog::TRunDialog(QWidget* owner)
    : QDialog(owner, vellora::kDialogFlags)
{
    vellora::KeepFromMinimising(this);
    setFont(vellora::DialogFont());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, vellora::kFormColor);
    setPalette(palette);
}

TRunDialog::~TRunDialog()
{
    EndRun();
}

void TRunDialog::EndRun()
{
    // Release a worker waiting for the GUI thread first, then let the engine stop at its next report.
    link_.Close();
    StopFlag = true;
    if (worker_.joinable())
        worker_.join();
    working_ = false;
}

void TRunDialog::ShowPage(QFrame* page)
{
    QFrame* other = page == Panel1 ? Panel2 : Panel1;
    if (other)
        other->hide();
    page->move(0, 0);
    page->show();
    setFixedSize(page->size());
}

uint32_t TRunDialog::GaugePosition(uint32_t jobsDone, uint32_t percent, uint32_t jobTotal)
{
    return (jobsDone * 100 + percent) / std::max<uint32_t>(jobTotal, 1);
}

std::optional<QString> TRunDialog::CheckOutputFolder(QLineEdit* edit)
{
    // "~/Music" is the home folder's Music, as in a shell.
    QString folder = ExpandHomeFolder(edit->text());
    if (folder.isEmpty()) {
        vellora::ShowBox(this, vellora::kNoOutputFolder, vellora::BoxIcon::Error);
        return std::nullopt;
    }
    // The engine takes the path as 8-bit text: a longer folder is refused, never cut.
    if (QFile::encodeName(folder).size() > vellora::kMaxFolderBytes) {
        vellora::ShowBox(this, vellora::kCannotCreateFolder, vellora::BoxIcon::Error);
        return std::nullopt;
    }
    // One trailing separator goes; the root itself stays (an empty text would name no folder).
    if (folder.size() > 1 && isSeparator(folder.back()))
        folder.chop(1);
    edit->setText(folder);
    QDir().mkdir(folder); // one level; whether it worked is what the next test says
    if (!FolderExists(folder)) {
        vellora::ShowBox(this, vellora::kCannotCreateFolder, vellora::BoxIcon::Error);
        return std::nullopt;
    }
    return folder;
}

void TRunDialog::StartRun(std::function<std::optional<int>()> work)
{
    StopFlag = false;
    JobTotal = 1;
    JobsDone = 0;
    shownGauge_ = 0;
    overwriteAll_.reset();
    working_ = true;
    worker_ = std::thread([this, work = std::move(work)] {
        tCurrentRun = this;
        std::optional<int> result;
        try {
            result = work();
        } catch (const std::exception& error) {
            // Nothing may leave the thread: the run ends as a failed one.
            std::fprintf(stderr, "Vellora: the run stopped: %s\n", error.what());
            result = mrCancel;
        }
        if (result)
            link_.Call([this, r = *result] { FinishRun(r); });
        tCurrentRun = nullptr;
    });
    ShowPage(Panel2);
    FlatGauge1->setValue(0);
}

void TRunDialog::FinishRun(int result)
{
    StopFlag = true;
    working_ = false;
    done(result);
}

std::optional<int> TRunDialog::RunJobs(
    int count, uint32_t jobTotal, const std::function<std::optional<RunStep>(int index)>& step)
{
    JobTotal = jobTotal;
    JobsDone = 0;
    for (int index = 0; index < count; ++index) {
        const std::optional<RunStep> item = step(index);
        if (!item)
            return std::nullopt;
        if (item->kind == RunStep::Kind::Stop)
            return mrCancel;
        if (item->kind == RunStep::Kind::Skip)
            continue;
        const auto mayWrite = link_.Call(
            [this, path = item->path, overwrite = item->overwrite] { return MayWrite(path, overwrite); });
        if (!mayWrite)
            return std::nullopt;
        if (*mayWrite) {
            ShowFileName(item->path);
            if (!item->write(QFile::encodeName(item->path).constData()))
                return mrCancel;
        }
        ++JobsDone;
    }
    return mrOk;
}

TRunDialog* TRunDialog::CurrentRun()
{
    return tCurrentRun;
}

int32_t TRunDialog::Progress(uint32_t percent)
{
    const uint32_t position = std::min<uint32_t>(GaugePosition(JobsDone, percent, JobTotal), 100);
    // The engine reports every sector: only a change of the shown value goes to the GUI thread.
    if (position != shownGauge_) {
        shownGauge_ = position;
        link_.Post([this, position] { FlatGauge1->setValue(static_cast<int>(position)); });
    }
    return StopFlag ? 0 : 1;
}

void TRunDialog::ShowFileName(const QString& path)
{
    link_.Post([this, path] { LabelFileName->setText(path); });
}

bool TRunDialog::MayWrite(const QString& path, bool overwrite)
{
    if (overwrite || !QFileInfo(path).isFile())
        return true;
    if (overwriteAll_) // "to all" answered earlier in this run
        return *overwriteAll_;
    const vellora::BoxResult answer = vellora::ShowBox(
        this, path + vellora::kAlreadyExists, vellora::BoxIcon::Question, vellora::BoxButtons::YesNoAll);
    if (answer == vellora::BoxResult::YesToAll || answer == vellora::BoxResult::NoToAll)
        overwriteAll_ = answer == vellora::BoxResult::YesToAll;
    return answer == vellora::BoxResult::Yes || answer == vellora::BoxResult::YesToAll;
}

bool TRunDialog::FormCloseQuery()
{
    if (!working_)
        return true;
    StopFlag = true;
    return false;
}

void TRunDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main window that owns it, frame included.
    if (!event->spontaneous())
        vellora::CentreWindow(this, parentWidget());
}

void TRunDialog::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TRunDialog::reject()
{
    // Escape and the close box: on the progress page they ask the run to stop.
    if (FormCloseQuery())
        done(mrCancel);
}

/*
 * Converts chosen MP3 files to WAV or WAV files to MP3, with Mode choosing the direction (nonzero
 * is WAV to MP3). On the input panel the user picks sources with a file dialog or a test seam, and
 * an output folder with the folder browser. Convert stores that folder and starts ConvertWorker
 * through StartRun, while Panel2 holds the progress page with its own Cancel. The worker obtains
 * dialog state through Link().Call and builds one write step per source; each step runs the
 * matching conversion with ConvertProgress as callback and then copies the tags.
 */
#include "Converter.h"

#include "AppMessage.h"
#include "Base.h"
#include "FileTags.h"
#include "FlatControls.h"
#include "SafeFileName.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

// Set by the constructor, and cleared by the destructor only while it still points at that dialog,
// so a newer dialog's pointer is kept.
TfmConverter* fmConverter = nullptr;

namespace {

const char* const kFolderValue = "MP3WAVDirectory";

vellora::OpenFilesSeam& openFilesSeam()
{
    static vellora::OpenFilesSeam seam;
    return seam;
}

struct SourceDialog {
    QString title;
    QString filter;
};

// A nonzero mode selects WAV sources (WAV to MP3); zero selects MP3 sources.
SourceDialog sourceDialog(int32_t mode)
{
    // Both cases of the extension: names on this file system are case-sensitive.
    if (mode != 0)
        return { QStringLiteral("Selet the WAV files you want to convert to MP3"),
            QStringLiteral("WAV audio files (*.WAV *.wav)") };
    return { QStringLiteral("Selet the MP3 files you want to convert to WAV"),
        QStringLiteral("MP3 audio files (*.MP3 *.mp3)") };
}

// nullopt means the user cancelled. Paths chosen in the dialog come back with native separators,
// while a seam's list is returned untouched.
std::optional<QStringList> askForSources(QWidget* owner, const SourceDialog& source, const QString& start)
{
    if (const vellora::OpenFilesSeam& seam = openFilesSeam())
        return seam(source.title, source.filter);
    QFileDialog dialog(owner, source.title, start, source.filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList files;
    for (const QString& file : dialog.selectedFiles())
        files << QDir::toNativeSeparators(file);
    return files;
}

// Each name is quoted and the names are joined by spaces, so a.mp3 and b c.mp3 read "a.mp3" "b
// c.mp3".
QString sourcesAsText(const QStringList& files)
{
    QStringList quoted;
    for (const QString& file : files)
        quoted << QLatin1Char('"') + file + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

#ifdef Q_OS_WIN
// The colon counts too, so in C:song.wav the name starts after the drive letter.
qsizetype lastSeparator(const QString& name)
{
    return std::max({ name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')),
        name.lastIndexOf(QLatin1Char(':')) });
}
#else
qsizetype lastSeparator(const QString& name)
{
    return name.lastIndexOf(QLatin1Char('/'));
}
#endif

} // namespace

namespace vellora {

OpenFilesSeam SetOpenFilesSeam(OpenFilesSeam seam)
{
    return std::exchange(openFilesSeam(), std::move(seam));
}

} // namespace vellora

int32_t VLRCALL ConvertProgress(uint32_t percent)
{
    // Returns whatever the current run's Progress gives, or 0 when no run is current.
    TRunDialog* run = TRunDialog::CurrentRun();
    return run ? run->Progress(percent) : 0;
}

TfmConverter::TfmConverter(QWidget* owner)
    : TRunDialog(owner)
{
    fmConverter = this;
    setObjectName(QStringLiteral("fmConverter"));

    Panel1 = vellora::MakePanel(this, "Panel1", QRect(0, 0, 365, 217));
    GroupBox1 = vellora::MakeGroupBox(Panel1, "GroupBox1",
        QStringLiteral("Select the music files you want to convert"), QRect(8, 6, 349, 58));
    FlatEdit1 = vellora::MakeFlatEdit(GroupBox1, "FlatEdit1", QRect(10, 24, 298, 21));
    // It only shows the chosen files; the "..." button is the way to choose them.
    FlatEdit1->setReadOnly(true);
    FlatButton3
        = vellora::MakeFlatButton(GroupBox1, "FlatButton3", QStringLiteral("..."), QRect(314, 24, 25, 21));
    GroupBox2 = vellora::MakeGroupBox(
        Panel1, "GroupBox2", QStringLiteral("Set the ouput directory"), QRect(8, 70, 349, 58));
    FlatEdit2 = vellora::MakeFlatEdit(GroupBox2, "FlatEdit2", QRect(10, 24, 298, 21));
    FlatButton4
        = vellora::MakeFlatButton(GroupBox2, "FlatButton4", QStringLiteral("..."), QRect(314, 24, 25, 21));
    CheckBox1 = vellora::MakeFlatCheckBox(
        Panel1, "CheckBox1", QStringLiteral("Open the directory after converted"), QPoint(14, 138), true);
    CheckBox2 = vellora::MakeFlatCheckBox(
        Panel1, "CheckBox2", QStringLiteral("Overwrite existing music files"), QPoint(14, 158), false);
    FlatButton1
        = vellora::MakeFlatButton(Panel1, "FlatButton1", QStringLiteral("Convert"), QRect(196, 184, 75, 23));
    FlatButton2
        = vellora::MakeFlatButton(Panel1, "FlatButton2", QStringLiteral("Cancel"), QRect(282, 184, 75, 23));

    Panel2 = vellora::MakePanel(this, "Panel2", QRect(0, 0, 353, 113));
    Label1 = vellora::MakeLabel(
        Panel2, "Label1", QStringLiteral("Please wait for a moment, now converting..."), QPoint(10, 10));
    LabelFileName = new TPathLabel(Panel2);
    LabelFileName->setObjectName(QStringLiteral("LabelFileName"));
    LabelFileName->setGeometry(10, 30, 333, 18);
    FlatGauge1 = vellora::MakeFlatGauge(Panel2, "FlatGauge1", QRect(10, 52, 333, 20));
    FlatButton5
        = vellora::MakeFlatButton(Panel2, "FlatButton5", QStringLiteral("Cancel"), QRect(139, 82, 75, 23));

    connect(FlatButton1, &QPushButton::clicked, this, &TfmConverter::FlatButton1Click);
    // Cancel on the input page closes the dialog with the cancel result; no run exists yet.
    connect(FlatButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(FlatButton3, &QPushButton::clicked, this, &TfmConverter::FlatButton3Click);
    connect(FlatButton4, &QPushButton::clicked, this, &TfmConverter::FlatButton4Click);
    connect(FlatButton5, &QPushButton::clicked, this, &TfmConverter::FlatButton5Click);

    QString folder;
    // Uses the folder stored by the last conversion when it is set and non-empty, and otherwise
    // the user's Music location.
    if (ReadText(folder, kFolderValue) && !folder.isEmpty())
        FlatEdit2->setText(folder);
    else
        FlatEdit2->setText(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    ShowPage(Panel1);
    FlatButton3->setFocus();
}

TfmConverter::~TfmConverter()
{
    // The worker reads this dialog's members: it ends before they do.
    EndRun();
    if (fmConverter == this)
        fmConverter = nullptr;
}

// For C:/music/song.live.wav and .MP3 the name is song.live.wav, and the last dot gives the stem
// song.live, which goes to SafeFileName. A name without a dot is its own stem, and a source
// without a separator is taken whole.
QString TfmConverter::OutputName(const QString& source, const QString& extension)
{
    const QString name = source.mid(lastSeparator(source) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    // A source name is a file name already; this keeps it one within the length limit.
    return vellora::SafeFileName(stem, extension, 0);
}

void TfmConverter::showEvent(QShowEvent* event)
{
    // The title is set before the base show so the window appears with it.
    FormShow();
    TRunDialog::showEvent(event);
}

void TfmConverter::FormShow()
{
    setWindowTitle(Mode != 0 ? QStringLiteral("WAV to MP3...") : QStringLiteral("MP3 to WAV..."));
}

void TfmConverter::FlatButton3Click()
{
    const std::optional<QStringList> files = askForSources(this, sourceDialog(Mode), SourceStartFolder());
    // Cancel keeps the earlier choice and its text.
    if (!files)
        return;
    sources_ = *files;
    FlatEdit1->setText(sourcesAsText(sources_));
    // The first name shows; the whole choice, one file a line, when the pointer rests on the edit.
    FlatEdit1->setCursorPosition(0);
    FlatEdit1->setToolTip(vellora::PlainToolTip(sources_.join(QLatin1Char('\n'))));
}

QString TfmConverter::SourceStartFolder() const
{
    // Where the last choice came from; else the usual place for music.
    const QString last = sources_.isEmpty() ? QString() : QFileInfo(sources_.front()).absolutePath();
    // With no choice yet the text is empty, so PickerStartFolder falls back to Music, then to
    // home.
    return PickerStartFolder(last);
}

void TfmConverter::FlatButton4Click()
{
    QString folder;
    // Opens at the folder in the edit when it exists; Cancel leaves the edit as it was.
    if (PickFolder(QStringLiteral("Select direcory"), folder, this, PickerStartFolder(FlatEdit2->text())))
        FlatEdit2->setText(folder);
}

void TfmConverter::FlatButton1Click()
{
    if (FlatEdit1->text().isEmpty() || sources_.isEmpty()) {
        vellora::ShowBox(
            this, QStringLiteral("Please specify the origin music files! "), vellora::BoxIcon::Error);
        return;
    }
    // An empty result ends the click before anything is stored or started.
    const std::optional<QString> folder = CheckOutputFolder(FlatEdit2);
    if (!folder)
        return;
    // A failed write throws ERegistryException, which ends the click before the run starts.
    WriteText(*folder, kFolderValue);
    StartRun([this] { return ConvertWorker(); });
    FlatButton5->setFocus();
}

void TfmConverter::FlatButton5Click()
{
    // Only raises StopFlag; this handler does not end the run itself.
    StopFlag = true;
}

std::optional<int> TfmConverter::ConvertWorker()
{
    // The source list and tag settings are fetched once through Link().Call; if either comes back
    // empty, the worker ends with nullopt.
    const auto sources = Link().Call([this] { return sources_; });
    const auto tags = Link().Call([] { return ReadTagSettings(); });
    if (!sources || !tags)
        return std::nullopt;
    const bool toMp3 = Mode != 0;
    const QString extension = toMp3 ? QStringLiteral(".MP3") : QStringLiteral(".WAV");
    const auto step = [this, toMp3, &extension, &sources, &tags](int index) -> std::optional<RunStep> {
        struct Now {
            QString folder;
            bool overwrite;
        };
        // The folder and the overwrite choice are read again for each file, at the moment that
        // file's step is built.
        const auto now = Link().Call([this] { return Now { FlatEdit2->text(), CheckBox2->isChecked() }; });
        if (!now)
            return std::nullopt;
        const QString& source = (*sources)[index];
        return RunStep { RunStep::Kind::Write, vellora::JoinPath(now->folder, OutputName(source, extension)),
            now->overwrite, [toMp3, source, from = QFile::encodeName(source), tags = *tags](const char* to) {
                // The source was encoded once when the step was built, and the conversion call
                // receives ConvertProgress for its progress reports.
                const int32_t written = toMp3 ? VLRDLL_WAV_to_MP3(from.constData(), to, ConvertProgress)
                                              : VLRDLL_MP3_to_WAV(from.constData(), to, ConvertProgress);
                // Returns 1 only when the conversion call returns nonzero and the tags were
                // carried; CarryTags is skipped after a failed conversion.
                return written && CarryTags(source, QFile::decodeName(to), tags) ? 1 : 0;
            } };
    };
    // One step per chosen source.
    return RunJobs(static_cast<int>(sources->size()), static_cast<uint32_t>(sources->size()), step);
}

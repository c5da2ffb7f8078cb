#include "Output.h"

#include "AppMessage.h"
#include "Base.h"
#include "FileTags.h"
#include "FlatControls.h"
#include "SafeFileName.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <memory>

TfmOutputSelect* fmOutputSelect = nullptr;

namespace {

const char* const kFolderValue = "CD2MP3WAVDirectory";

// The progress callback of the rip with a report: its context is the run.
int32_t VLRCALL RunProgress(void* run, uint32_t percent)
{
    return static_cast<TRunDialog*>(run)->Progress(percent);
}

} // namespace

int32_t VLRCALL RipProgress(uint32_t percent)
{
    TRunDialog* run = TRunDialog::CurrentRun();
    return run ? run->Progress(percent) : 0;
}

TfmOutputSelect::TfmOutputSelect(QWidget* owner, const RipTrackSource& tracks)
    : TRunDialog(owner)
    , tracks_(tracks)
{
    fmOutputSelect = this;
    setObjectName(QStringLiteral("fmOutputSelect"));

    Panel1 = vellora::MakePanel(this, "Panel1", QRect(0, 0, 305, 153));
    Label1 = vellora::MakeHeading(
        Panel1, "Label1", QStringLiteral("Please select the output directory..."), QPoint(10, 10));
    Label2 = vellora::MakeHeading(
        Panel1, "Label2", QStringLiteral("The music files converted will be placed here."), QPoint(10, 28));
    Edit1 = vellora::MakeFlatEdit(Panel1, "Edit1", QRect(10, 50, 254, 21));
    FlatButton1
        = vellora::MakeFlatButton(Panel1, "FlatButton1", QStringLiteral("..."), QRect(270, 50, 25, 21));
    CheckBox1 = vellora::MakeFlatCheckBox(
        Panel1, "CheckBox1", QStringLiteral("Open the directory after converted"), QPoint(10, 80), true);
    CheckBox2 = vellora::MakeFlatCheckBox(
        Panel1, "CheckBox2", QStringLiteral("Overwrite existing music files"), QPoint(10, 100), false);
    FlatButton2
        = vellora::MakeFlatButton(Panel1, "FlatButton2", QStringLiteral("Convert"), QRect(134, 122, 75, 23));
    FlatButton3
        = vellora::MakeFlatButton(Panel1, "FlatButton3", QStringLiteral("Cancel"), QRect(220, 122, 75, 23));

    Panel2 = vellora::MakePanel(this, "Panel2", QRect(0, 0, 305, 113));
    Label3 = vellora::MakeLabel(
        Panel2, "Label3", QStringLiteral("Please wait for a moment, now converting..."), QPoint(10, 10));
    LabelFileName = new TPathLabel(Panel2);
    LabelFileName->setObjectName(QStringLiteral("LabelFileName"));
    LabelFileName->setGeometry(10, 30, 285, 18);
    FlatGauge1 = vellora::MakeFlatGauge(Panel2, "FlatGauge1", QRect(10, 52, 285, 20));
    FlatButton4
        = vellora::MakeFlatButton(Panel2, "FlatButton4", QStringLiteral("&Cancel"), QRect(115, 82, 75, 23));

    connect(FlatButton1, &QPushButton::clicked, this, &TfmOutputSelect::FlatButton1Click);
    connect(FlatButton2, &QPushButton::clicked, this, &TfmOutputSelect::FlatButton2Click);
    connect(FlatButton3, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(FlatButton4, &QPushButton::clicked, this, &TfmOutputSelect::FlatButton4Click);

    QString folder;
    if (ReadText(folder, kFolderValue) && !folder.isEmpty())
        Edit1->setText(folder);
    else
        Edit1->setText(DefaultFolder());
    ShowPage(Panel1);
    FlatButton2->setFocus();
}

TfmOutputSelect::~TfmOutputSelect()
{
    // The worker reads this dialog's members: it ends before they do.
    EndRun();
    if (fmOutputSelect == this)
        fmOutputSelect = nullptr;
}

QString TfmOutputSelect::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

void TfmOutputSelect::showEvent(QShowEvent* event)
{
    FormShow();
    TRunDialog::showEvent(event);
}

void TfmOutputSelect::FormShow()
{
    setWindowTitle(Mode == kRipModeMp3 ? QStringLiteral("CD to MP3...")
            : Mode == kRipModeFlac     ? QStringLiteral("CD to FLAC...")
                                       : QStringLiteral("CD to WAV..."));
}

void TfmOutputSelect::FlatButton1Click()
{
    QString folder;
    if (PickFolder(QStringLiteral("Select direcory"), folder, this, PickerStartFolder(Edit1->text())))
        Edit1->setText(folder);
}

void TfmOutputSelect::FlatButton2Click()
{
    const std::optional<QString> folder = CheckOutputFolder(Edit1);
    if (!folder)
        return;
    WriteText(*folder, kFolderValue);
    StartRun([this] { return RipWorker(); });
    FlatButton4->setFocus();
}

void TfmOutputSelect::FlatButton4Click()
{
    StopFlag = true;
}

namespace {

// Sectors of audio before track 1's INDEX 01; 0 when there are none or the disc cannot be read.
uint32_t HiddenAudioSectors(DriveLetter drive)
{
    const std::unique_ptr<DiscToc, void (*)(DiscToc*)> toc(
        VLRDLL_GetTOC(drive), [](DiscToc* t) { VLRDLL_FreeTOC(t); });
    return toc ? VLRDLL_TOC_GetHiddenAudioSectors(toc.get()) : 0;
}

} // namespace

struct TfmOutputSelect::RunStart {
    int32_t ticked = 0;
    int items = 0;
    TagSettings tags;
    RipPlan plan;
    std::shared_ptr<VLR_DISC> disc; // the record's copy, used by this worker only
};

std::optional<int> TfmOutputSelect::RipWorker()
{
    const int32_t mode = Mode;
    const auto start = Link().Call([this, mode] {
        const RipKind kind = mode == kRipModeMp3 ? RipKind::Mp3
            : mode == kRipModeFlac               ? RipKind::Flac
                                                 : RipKind::Wav;
        return RunStart { tracks_.TickedTrackCount(), tracks_.ItemCount(), ReadTagSettings(),
            PlanRip(kind, ReadRipSettings()),
            std::shared_ptr<VLR_DISC>(tracks_.CopyDiscRecord(), [](VLR_DISC* d) { VLRDLL_Disc_Free(d); }) };
    });
    if (!start)
        return std::nullopt;
    unreadable_.clear();
    report_.reset();
    stop_ = {};
    return start->plan.wholeDisc ? WholeDiscWorker(*start) : TrackWorker(*start);
}

std::optional<int> TfmOutputSelect::TrackWorker(const RunStart& start)
{
    const bool mp3 = Mode == kRipModeMp3;
    const QString extension = mp3 ? QStringLiteral(".MP3") : QStringLiteral(".WAV");
    const auto step = [this, mp3, &extension, &start](int index) -> std::optional<RunStep> {
        // The row, the folder and the option as they are when the worker reaches the track: titles that
        // arrived meanwhile are used.
        struct Now {
            std::optional<RipTrackRow> row;
            QString folder;
            bool overwrite;
            DriveLetter drive;
        };
        const auto now = Link().Call([this, index] {
            return Now { tracks_.Item(index), Edit1->text(), CheckBox2->isChecked(), tracks_.CurrentDrive() };
        });
        if (!now)
            return std::nullopt;
        if (!now->row) // the list changed under the run: stop as the engine would
            return RunStep::Stop();
        const RipTrackRow& row = *now->row;
        if (!row.ticked)
            return RunStep::Skip();
        TrackTagFields fields;
        fields.title = row.title;
        fields.trackNumber = row.trackNumber;
        fields.trackTotal = static_cast<uint32_t>(start.items);
        FillFromDisc(fields, start.disc.get());
        const QString path = vellora::JoinPath(now->folder,
            RippedFileName(
                start.tags, fields, extension, vellora::SafeFileName(row.title, extension, row.trackNumber)));
        return RunStep { RunStep::Kind::Write, path, now->overwrite,
            [this, mp3, drive = now->drive, fields, &start](const char* path) -> int32_t {
                const QString file = QFile::decodeName(path);
                QDir().mkpath(QFileInfo(file).absolutePath()); // the name template's sub-folders
                if (!RipTrack(drive, fields.trackNumber, mp3, path)
                    || !TagRippedFile(file, fields, start.tags, start.disc.get()))
                    return 0;
                stop_.complete << QFileInfo(file).fileName();
                return 1;
            } };
    };
    return RunJobs(start.items, static_cast<uint32_t>(std::max<int32_t>(start.ticked, 1)), step);
}

std::optional<int> TfmOutputSelect::WholeDiscWorker(const RunStart& start)
{
    const QString extension = Mode == kRipModeFlac ? QStringLiteral(".flac")
        : Mode == kRipModeMp3                      ? QStringLiteral(".MP3")
                                                   : QStringLiteral(".WAV");
    struct Now {
        std::vector<RipTrackRow> rows;
        QString folder;
        bool overwrite;
        DriveLetter drive;
    };
    const auto now = Link().Call([this] {
        Now n { {}, Edit1->text(), CheckBox2->isChecked(), tracks_.CurrentDrive() };
        for (int i = 0; i < tracks_.ItemCount(); ++i)
            if (const auto row = tracks_.Item(i); row && row->ticked)
                n.rows.push_back(*row);
        return n;
    });
    if (!now)
        return std::nullopt;
    // The overwrite question comes for each file in list order before anything is read, as the
    // one-by-one rip asks it; a track whose file is declined is left out.
    std::vector<RipTrackRow> rows = now->rows;
    // Audio hidden before track 1 comes first, as a track 0 of its own, when asked for and there.
    if (start.plan.hiddenTrack && !rows.empty() && HiddenAudioSectors(now->drive) > 0)
        rows.insert(rows.begin(), RipTrackRow { true, QStringLiteral("Hidden audio"), 0 });
    std::vector<DiscRipItem> items;
    for (const RipTrackRow& row : rows) {
        TrackTagFields fields;
        fields.title = row.title;
        fields.trackNumber = row.trackNumber;
        fields.trackTotal = static_cast<uint32_t>(start.items);
        FillFromDisc(fields, start.disc.get());
        // Track 0 keeps its number in front, so it sorts before track 1.
        const QString usual = row.trackNumber == 0
            ? vellora::SafeFileName(QStringLiteral("00 ") + row.title, extension, 0)
            : vellora::SafeFileName(row.title, extension, row.trackNumber);
        const QString path
            = vellora::JoinPath(now->folder, RippedFileName(start.tags, fields, extension, usual));
        const auto mayWrite
            = Link().Call([this, path, overwrite = now->overwrite] { return MayWrite(path, overwrite); });
        if (!mayWrite)
            return std::nullopt;
        if (!*mayWrite)
            continue;
        // Two tracks named alike: the later one's file replaces the earlier, as it would one by one.
        std::erase_if(items, [&path](const DiscRipItem& item) { return item.path == path; });
        items.push_back({ row.trackNumber, path, MakeTrackTags(fields, start.disc.get()) });
    }
    ShowFileName(now->folder);
    // The log and cue sheet go beside the files (the cue sheet names them without a folder): into the
    // album folder a name template made, else the output folder.
    const QString reports = items.empty() ? now->folder : QFileInfo(items.front().path).absolutePath();
    DiscRipRun run(now->drive, start.plan, start.tags, std::move(items), reports, start.disc);
    DiscRipReport report = run.Run([this](uint32_t percent, const QStringList& files) {
        // One file by its path as before; several by their names, which is what fits.
        if (files.size() == 1) {
            ShowFileName(files.front());
        } else if (!files.isEmpty()) {
            QStringList names;
            for (const QString& file : files)
                names << QFileInfo(file).fileName();
            ShowFileName(names.join(QStringLiteral(", ")));
        }
        return Progress(percent) != 0;
    });
    const bool complete = report.Complete();
    if (!complete && report.exitStatus != 130 && !report.error.isEmpty())
        std::fprintf(stderr, "Vellora: the rip failed: %s\n", report.error.toLocal8Bit().constData());
    report_ = std::move(report);
    return complete ? mrOk : mrCancel;
}

int32_t TfmOutputSelect::RipTrack(DriveLetter drive, uint32_t track, bool mp3, const char* path)
{
    // The rip with a report, so unreadable sectors reach the end of the run; the file was asked about
    // before, so one of that name is replaced, as the plain rip would.
    const std::unique_ptr<VlrTrackRip, void (*)(VlrTrackRip*)> rip(
        VLRDLL_TrackRip_Create(drive, track, path, mp3 ? VLR_RIP_FORMAT_MP3 : VLR_RIP_FORMAT_WAV),
        [](VlrTrackRip* r) { VLRDLL_TrackRip_Free(r); });
    if (!rip)
        return 0;
    VLRDLL_TrackRip_SetOverwrite(rip.get(), 1);
    const QString file = QFile::decodeName(path);
    const bool nameWasFree = !QFileInfo(file).exists() && !QFileInfo(file).isSymLink();
    const int32_t status = VLRDLL_TrackRip_Run(rip.get(), RunProgress, static_cast<TRunDialog*>(this));
    if (status == VLR_RIP_CANCELLED) {
        // The engine keeps what it ripped before the stop under the final name when that name was free
        // (an earlier file of that name stays instead): a part that would pass for the whole track goes.
        stop_.stopped = true;
        stop_.unfinished = QFileInfo(file).fileName();
        stop_.unfinishedRemoved = nameWasFree && QFile::remove(file);
        stop_.earlierKept = !nameWasFree;
    }
    if (status != VLR_RIP_DONE)
        return 0;
    if (const uint32_t lost = VLRDLL_TrackRip_UnreadableSectors(rip.get()))
        unreadable_.push_back({ QFileInfo(QFile::decodeName(path)).fileName(), lost });
    return 1;
}

QString RipCompletionText(const std::vector<UnreadableFile>& unreadable)
{
    if (unreadable.empty())
        return QStringLiteral("Convert completed! ");
    // Not a success: the files are whole but hold silence where the disc gave nothing.
    QString text = QStringLiteral("The rip finished with errors. Some sectors of the disc could not be read; "
                                  "these files hold silence in their place:");
    for (const UnreadableFile& file : unreadable)
        text += QStringLiteral("\n%1: %2 %3")
                    .arg(file.name)
                    .arg(file.sectors)
                    .arg(file.sectors == 1 ? QStringLiteral("sector") : QStringLiteral("sectors"));
    text += QStringLiteral("\n\nClean the disc and rip these tracks again with the secure read mode "
                           "(File > Options), or try another drive.");
    return text;
}

QString RipStoppedText(const RipStopReport& stop)
{
    QString text = QStringLiteral("The rip was stopped.");
    text += stop.complete.isEmpty()
        ? QStringLiteral("\n\nNo track was ripped completely.")
        : QStringLiteral("\n\nComplete: ") + stop.complete.join(QStringLiteral(", "));
    if (!stop.unfinished.isEmpty()) {
        text += QStringLiteral("\n\n") + stop.unfinished + QStringLiteral(" was not finished: ");
        text += stop.unfinishedRemoved ? QStringLiteral("its partial file was removed.")
            : stop.earlierKept         ? QStringLiteral("the earlier file of that name was kept.")
                                       : QStringLiteral("its partial file could not be removed.");
    }
    return text;
}

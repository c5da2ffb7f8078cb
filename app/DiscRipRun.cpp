/*
 * Runs a verified rip of the planned tracks through the engine and turns the outcome into a
 * DiscRipReport. Run applies the plan, registers each item's path and points the log and cue files
 * at the report folder. It then blocks in RunWithFiles, during which the engine calls OnProgress
 * with the overall percent and the running tracks, and OnFileDone as each file is finished, where
 * the tags are written. Afterwards each engine track is paired with the item at the same position.
 * A cancelled track's file is removed when its name was free before the run.
 */
#include "DiscRipRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>
#include <utility>

namespace {

// Lets unique_ptr free the rip with the engine's function on every return path of Run.
struct RipFree {
    void operator()(VlrVerifiedRip* rip) const { VLRDLL_VerifiedRip_Free(rip); }
};

QString utf8(const char* text)
{
    // A null engine string becomes a null QString.
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// Paths of the tracks the engine reports as running, in its order. At most 16 entries are read,
// and a track number with no item adds nothing. For example, running tracks 3 and 5 with items for
// tracks 3 and 4 give only the path of track 3.
QStringList RunningFiles(const VlrDiscRipProgress& progress, const std::vector<DiscRipItem>& items)
{
    QStringList files;
    const uint32_t count = std::min<uint32_t>(progress.runningCount, 16);
    for (uint32_t i = 0; i < count; ++i)
        for (const DiscRipItem& item : items)
            if (item.track == progress.running[i]) {
                files << item.path;
                break;
            }
    return files;
}

// tagged_ starts at 0 for each item and is set only by OnFileDone, so an item whose file never
// finished reads as untagged.
DiscRipRun::DiscRipRun(DriveLetter drive, const RipPlan& plan, const TagSettings& tags,
    std::vector<DiscRipItem> items, QString reportFolder, std::shared_ptr<VLR_DISC> disc)
    : drive_(drive)
    , plan_(plan)
    , tagSettings_(tags)
    , items_(std::move(items))
    , reportFolder_(std::move(reportFolder))
    , disc_(std::move(disc))
    , tagged_(items_.size(), 0)
{ }

int32_t VLRCALL DiscRipRun::OnProgress(void* context, const VlrDiscRipProgress* progress)
{
    const auto* run = static_cast<DiscRipRun*>(context);
    // progress_ is set in Run before the engine starts. A false from the caller's function returns
    // 0 to the engine, and true returns 1.
    return (*run->progress_)(progress->overallPercent, RunningFiles(*progress, run->items_)) ? 1 : 0;
}

int32_t VLRCALL DiscRipRun::OnFileDone(void* context, uint32_t track, const char* path)
{
    // Tags go in once the file has its final form; a file that cannot take them fails its track.
    auto* run = static_cast<DiscRipRun*>(context);
    for (size_t i = 0; i < run->items_.size(); ++i)
        if (run->items_[i].track == track) {
            const bool done
                = WriteTrackTags(QFile::decodeName(path), run->items_[i].tags.get(), run->tagSettings_);
            run->tagged_[i] = done ? 1 : 0;
            if (!done) {
                // The lock guards the failure text. After several failures, only the last one is
                // kept.
                const std::lock_guard<std::mutex> hold(run->lock_);
                run->tagFailure_
                    = QStringLiteral("the tags could not be written into ") + QFile::decodeName(path);
            }
            return done ? 1 : 0;
        }
    // A track number that matches no item returns 1, the same as a tagged file.
    return 1;
}

DiscRipReport DiscRipRun::Run(const Progress& progress)
{
    DiscRipReport report;
    report.drive = drive_;
    if (items_.empty()) { // every file was declined at the overwrite question: nothing to do
        report.exitStatus = 0;
        return report;
    }
    const std::unique_ptr<VlrVerifiedRip, RipFree> rip(VLRDLL_VerifiedRip_Create(drive_, plan_.discFormat));
    if (!rip) {
        report.error = QStringLiteral("The rip could not be set up.");
        return report;
    }
    // Quality is set only when the plan gives a nonzero value. Any refused setting ends the run
    // with the engine's error text before any track is added.
    if ((plan_.quality && !VLRDLL_VerifiedRip_SetQuality(rip.get(), plan_.quality))
        || !VLRDLL_VerifiedRip_SetMode(rip.get(), plan_.readMode)
        || !VLRDLL_VerifiedRip_SetOffset(rip.get(), plan_.readOffset)) {
        report.error
            = QStringLiteral("The rip settings were refused: ") + utf8(VLRDLL_VerifiedRip_Error(rip.get()));
        return report;
    }
    VLRDLL_VerifiedRip_SetJobs(rip.get(), plan_.jobs);
    // Every existing file was asked about before the run.
    VLRDLL_VerifiedRip_SetOverwrite(rip.get(), 1);
    // Recorded before mkpath and the run, so it reflects the files present at the start. A
    // dangling symbolic link counts as taken.
    std::vector<char> nameWasFree; // by item: no file of that name before the run
    for (const DiscRipItem& item : items_) {
        const QFileInfo before(item.path);
        nameWasFree.push_back(!before.exists() && !before.isSymLink());
        QDir().mkpath(QFileInfo(item.path).absolutePath()); // the name template's sub-folders
        VLRDLL_VerifiedRip_AddTrack(rip.get(), item.track, QFile::encodeName(item.path).constData());
    }
    const QByteArray log = QFile::encodeName(QDir(reportFolder_).filePath(QStringLiteral("rip.log")));
    const QByteArray cue = QFile::encodeName(QDir(reportFolder_).filePath(QStringLiteral("rip.cue")));
    VLRDLL_VerifiedRip_SetReports(rip.get(), log.constData(), cue.constData());
    if (disc_)
        VLRDLL_VerifiedRip_SetDisc(rip.get(), disc_.get());

    // Points at the caller's function only for the length of this blocking call.
    progress_ = &progress;
    report.exitStatus = VLRDLL_VerifiedRip_RunWithFiles(rip.get(), OnProgress, OnFileDone, this);
    report.error = utf8(VLRDLL_VerifiedRip_Error(rip.get()));
    // The tag failure is reported only when the engine gave no error of its own and the run is not
    // complete.
    if (report.error.isEmpty() && !report.Complete())
        report.error = tagFailure_;
    report.summary = utf8(VLRDLL_VerifiedRip_Summary(rip.get()));
    report.logPath = QFile::decodeName(VLRDLL_VerifiedRip_LogPath(rip.get()));

    const uint32_t count = VLRDLL_VerifiedRip_TrackCount(rip.get());
    // Engine tracks are paired with items by position, so the loop stops at the shorter list. A
    // track the engine cannot report is skipped.
    for (uint32_t i = 0; i < count && i < items_.size(); ++i) {
        VlrTrackVerification v {};
        if (!VLRDLL_VerifiedRip_GetTrack(rip.get(), i, &v))
            continue;
        DiscRipTrackResult t;
        t.track = v.Track;
        t.path = items_[i].path;
        t.status = v.Status;
        t.arResult = v.ArResult;
        t.verdict = utf8(VLRDLL_VerifiedRip_TrackVerdict(rip.get(), i));
        t.unreadable = v.Unreadable;
        t.unstable = v.Unstable;
        t.repaired = v.Repaired;
        t.readAgain = v.ReadAgain != 0;
        t.tagged = tagged_[i] != 0;
        if (t.status == VLR_TRACK_CANCELLED) {
            // The engine keeps a stopped track's part under the final name when that name was free; a
            // part must not pass for the whole track, so it goes (an earlier file of the name stays).
            t.earlierKept = !nameWasFree[i];
            // True only when the file was actually removed.
            t.partialRemoved = nameWasFree[i] && QFile::remove(t.path);
        }
        report.tracks.push_back(std::move(t));
    }
    return report;
}

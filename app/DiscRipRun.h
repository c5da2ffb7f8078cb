// The whole-disc rip of the rip dialog: the engine's verified rip (encoders on every core, checksums,
// the database check and re-reads as the read mode says, a log and a cue sheet) over the chosen tracks,
// then each complete file tagged. Plain engine calls on the worker's thread; no widget is touched.
#pragma once

#include "FileTags.h"
#include "RipSettings.h"
#include "TagSettings.h"
#include "vlr_dll.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One track of the run and where its file goes (asked about and cleared to be written).
struct DiscRipItem {
    uint32_t track = 0;
    QString path;
    TagSetPtr tags; // written once the file is complete
};

// What became of a track.
struct DiscRipTrackResult {
    uint32_t track = 0;
    QString path;
    int32_t status = VLR_TRACK_PENDING; // VLR_TRACK_
    int32_t arResult = VLR_AR_UNCHECKED; // VLR_AR_
    QString verdict; // the engine's words: "accurate (confidence 3 of 3)", "not in database", ...
    uint32_t unreadable = 0;
    uint32_t unstable = 0;
    uint32_t repaired = 0;
    bool readAgain = false;
    bool tagged = false;
    bool partialRemoved = false; // stopped: the part the engine kept under the final name was removed
    bool earlierKept = false; // stopped: a file of that name was there before and stays as it was
};

// What the end report shows.
struct DiscRipReport {
    DriveLetter drive = 0; // the drive the disc was read from
    int32_t exitStatus = 1; // 0 done, 1 failed, 3 unreadable sectors, 4 verification failed, 130 stopped
    QString error; // why it failed
    QString summary; // the engine's summary line
    QString logPath; // "" when no log was written
    std::vector<DiscRipTrackResult> tracks; // in rip order

    // The files are all there (with silence or doubts noted when 3 or 4).
    bool Complete() const { return exitStatus == 0 || exitStatus == 3 || exitStatus == 4; }
    bool Stopped() const { return exitStatus == 130; }
};

class DiscRipRun {
public:
    // The percentage of the whole run and the files being written; false stops the run.
    using Progress = std::function<bool(uint32_t percent, const QStringList& files)>;

    // disc: the record whose titles go into the cue sheet (may be null).
    DiscRipRun(DriveLetter drive, const RipPlan& plan, const TagSettings& tags,
        std::vector<DiscRipItem> items, QString reportFolder, std::shared_ptr<VLR_DISC> disc);

    // Runs to the end on the calling thread.
    DiscRipReport Run(const Progress& progress);

private:
    DriveLetter drive_;
    RipPlan plan_;
    TagSettings tagSettings_;
    std::vector<DiscRipItem> items_;
    QString reportFolder_;
    std::shared_ptr<VLR_DISC> disc_;
    const Progress* progress_ = nullptr;
    std::vector<char> tagged_; // by item; each written by the one call for that file
    std::mutex lock_;
    QString tagFailure_; // under lock_

    static int32_t VLRCALL OnProgress(void* context, const VlrDiscRipProgress* progress);
    static int32_t VLRCALL OnFileDone(void* context, uint32_t track, const char* path);
};

// Which files are being written, from the engine's progress: the tracks it names, mapped to the paths.
QStringList RunningFiles(const VlrDiscRipProgress& progress, const std::vector<DiscRipItem>& items);

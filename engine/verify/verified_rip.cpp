#include "verify/verified_rip.h"

#include "common/output_file.h"
#include "disc/drive_access.h"
#include "disc/drive_identity.h"
#include "report/cue_sheet.h"
#include "report/rip_log.h"
#include "verify/checksum_observer.h"
#include "verify/sector_reader.h"
#include "verify/shifted_reader.h"

#include <chrono>
#include <ctime>
#include <future>
#include <map>
#include <mutex>

namespace vlr::verify {

bool TrackVerification::testMismatch() const
{
    return read.testCrc && *read.testCrc != copyCrc && read.repaired.empty();
}

bool TrackVerification::verificationFailed() const
{
    const bool ctdbDiffers = ctdb.verdict == CtdbVerdict::Differs && ar.verdict != ArVerdict::Accurate;
    return status == TrackStatus::Done
        && (ar.verdict == ArVerdict::NotAccurate || ctdbDiffers || !read.unstable.empty() || testMismatch());
}

bool TrackVerification::verified() const
{
    if (status != TrackStatus::Done)
        return false;
    // A CTDB match at another read offset is the same music shifted, not the same bytes: shown, not counted.
    return ar.verdict == ArVerdict::Accurate
        || (ar.verdict != ArVerdict::NotAccurate && ctdb.verdict == CtdbVerdict::Accurate
            && ctdb.offset == 0);
}

uint64_t VerifiedRipResult::unreadableSectors() const
{
    uint64_t n = 0;
    for (const auto& t : tracks)
        n += t.read.unreadable.size();
    return n;
}

bool VerifiedRipResult::verificationFailed() const
{
    for (const auto& t : tracks)
        if (t.verificationFailed())
            return true;
    return false;
}

int VerifiedRipResult::exitStatus() const
{
    if (status == RunStatus::Cancelled)
        return 130;
    // A log or cue sheet that was asked for and not written: not everything was written.
    if (status == RunStatus::Failed || !reportError.empty())
        return 1;
    if (unreadableSectors() > 0)
        return 3;
    return verificationFailed() ? 4 : 0;
}

namespace {

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

// The device or image, and for a real drive what it says it is.
std::string drivePath(DriveLetter drive)
{
    char path[4096];
    if (!TVK_DescribeDrive(drive, path, sizeof path, nullptr))
        return "";
    const auto identity = identifyDrive(drive);
    return identity ? std::string(path) + " (" + identity->text() + ")" : path;
}

} // namespace

struct VerifiedRip::Run {
    VerifiedRip& owner;
    DiscLayout disc;
    std::map<uint32_t, TrackReadReport> reports; // by track, filled by the sources
    std::map<uint32_t, size_t> index; // track number -> disc.tracks index
    RipProgress shown; // the last progress the caller saw, told again while the lookup is awaited

    std::unique_ptr<TrackSource> source(ShiftedReader& reader, uint32_t start, uint32_t sectors,
        uint32_t audioEnd, bool secure, TrackReadReport& report)
    {
        if (secure) {
            auto s = std::make_unique<SecureSource>(reader, start, sectors, report, &owner.cancelled_);
            s->setAudioEnd(audioEnd);
            return s;
        }
        auto s = std::make_unique<BurstSource>(reader, start, sectors, report);
        s->setAudioEnd(audioEnd);
        return s;
    }

    DiscRipResult pass(const std::vector<RipTrack>& tracks, bool secure, bool overwrite,
        ShiftedReader& reader, ChecksumObserver& observer)
    {
        DiscRipRequest request = owner.request_.rip;
        request.fileComplete = nullptr; // after the last pass (see fileDone)
        request.callerPlacesFiles = true; // each file takes its name once, in its final form
        request.tracks = tracks;
        request.overwrite = overwrite;
        request.observer = &observer;
        request.sourcesReadFirst = secure;
        for (const auto& t : tracks)
            reports[t.track]; // made here, so the reader thread only fills them
        if (owner.request_.rip.progress)
            request.progress = [this](const RipProgress& p) {
                shown = p; // progress calls come one at a time, and never while no pass runs
                return owner.request_.rip.progress(p);
            };
        request.source = [this, secure, &reader](uint32_t track) -> std::unique_ptr<TrackSource> {
            TrackReadReport& report = reports.at(track);
            if (track == 0) // the hidden audio: from the disc's first sector to track 1's INDEX 01
                return source(
                    reader, 0, disc.tracks.front().start, disc.tracks.front().start, secure, report);
            const auto it = index.find(track);
            if (it == index.end())
                return nullptr;
            // The whole span the table of contents gives the track (the pipeline expects it); only
            // its audio part counts for errors.
            const uint32_t start = disc.tracks[it->second].start;
            const size_t next = it->second + 1;
            const uint32_t sectors
                = (next < disc.tracks.size() ? disc.tracks[next].start : disc.leadout) - start;
            const uint32_t audioEnd = start + trackSectors(disc, it->second);
            return source(reader, start, sectors, audioEnd, secure, report);
        };
        DiscRipJob job(std::move(request));
        {
            std::lock_guard<std::mutex> hold(owner.jobLock_);
            owner.job_ = &job;
        }
        if (owner.cancelled_)
            job.cancel();
        DiscRipResult result = job.run();
        std::lock_guard<std::mutex> hold(owner.jobLock_);
        owner.job_ = nullptr;
        return result;
    }
};

VerifiedRip::VerifiedRip(VerifiedRipRequest request)
    : request_(std::move(request))
{ }

VerifiedRip::~VerifiedRip() = default;

void VerifiedRip::cancel()
{
    cancelled_ = true;
    std::lock_guard<std::mutex> hold(jobLock_);
    if (job_)
        job_->cancel();
}

VerifiedRipResult VerifiedRip::run()
{
    VerifiedRipResult result;
    result.mode = request_.mode;
    result.offset = request_.offset;
    const DriveLetter letter = request_.rip.drive;

    DriveHandle drive(OpenDrive(letter));
    TocHandle toc(drive ? ReadDiscToc(drive.get()) : nullptr);
    std::optional<DiscLayout> layout = toc ? layoutOf(*toc) : std::nullopt;
    if (!layout) {
        result.error = drive ? "no readable disc in the drive" : "no such drive";
        return result;
    }
    Run run { *this, *layout, {}, {}, {} };
    for (size_t i = 0; i < run.disc.tracks.size(); ++i)
        run.index[run.disc.tracks[i].number] = i;
    const auto& front = run.disc.tracks.front();
    if (front.number == 1 && front.audio)
        result.hiddenTrackSectors = front.start;
    for (const auto& t : request_.rip.tracks) {
        if (t.track == 0) {
            if (result.hiddenTrackSectors == 0) {
                result.error = "the disc has no hidden audio before track 1";
                return result;
            }
            continue;
        }
        const auto it = run.index.find(t.track);
        if (it == run.index.end() || !run.disc.tracks[it->second].audio) {
            result.error = "track " + std::to_string(t.track) + " is not an audio track of this disc";
            return result;
        }
    }
    result.ids = accurateRipId(run.disc);

    // The lookup runs while the first pass reads.
    std::future<ArLookup> lookup;
    result.lookupAsked = !request_.accurateRipUrl.empty();
    if (result.lookupAsked)
        lookup = std::async(std::launch::async, [url = request_.accurateRipUrl, ids = *result.ids, this] {
            return lookupAccurateRip(url, ids, &cancelled_);
        });
    std::future<CtdbLookup> ctdbLookup;
    result.ctdbAsked = !request_.ctdbUrl.empty();
    if (result.ctdbAsked)
        ctdbLookup = std::async(std::launch::async,
            [url = request_.ctdbUrl, disc = run.disc, this] { return lookupCtdb(url, disc, &cancelled_); });
    // The wait for a database hears a stop as the passes do: cancel(), or the caller's progress
    // function (told the last progress again) answering false.
    auto await = [&](auto& future) {
        while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (!cancelled_ && request_.rip.progress && !request_.rip.progress(run.shown))
                cancel();
    };
    auto lookupResult = [&]() -> const ArLookup& {
        if (!lookup.valid())
            return result.lookup;
        await(lookup);
        result.lookup = lookup.get();
        return result.lookup;
    };
    auto ctdbResult = [&]() -> const CtdbLookup* {
        if (ctdbLookup.valid()) {
            await(ctdbLookup);
            result.ctdbLookup = ctdbLookup.get();
        }
        return result.ctdbAsked ? &result.ctdbLookup : nullptr;
    };

    DriveSectorReader plain(*drive);
    const uint32_t discEnd = run.disc.leadout;
    ShiftedReader burstReader(plain, discEnd, request_.offset);
    // libcdio-paranoia is opened only when a secure pass comes (a clean verify rip never needs it).
    std::unique_ptr<SectorReader> paranoia;
    std::unique_ptr<ShiftedReader> secure;
    auto secureReader = [&]() -> ShiftedReader& {
        if (!secure) {
            std::string why;
            paranoia = openParanoiaReader(letter, why);
            result.reader = paranoia ? paranoia->describe() + ", then a second pass compared"
                                     : "two passes compared, disagreeing sectors re-read";
            secure = std::make_unique<ShiftedReader>(
                paranoia ? *paranoia : static_cast<SectorReader&>(plain), discEnd, request_.offset);
        }
        return *secure;
    };
    ChecksumObserver observer(run.disc);

    std::map<uint32_t, TrackOutcome> outcomes;
    // Each track's finished files (one per format), under their partial names.
    std::map<uint32_t, std::vector<std::shared_ptr<OutputFile>>> files;
    auto keep = [&](DiscRipResult& r) {
        for (size_t i = 0; i < r.tracks.size(); ++i) {
            const TrackOutcome& o = r.tracks[i];
            if (o.status != TrackStatus::Pending)
                outcomes[o.track] = o;
            if (i < r.files.size() && !r.files[i].empty())
                files[o.track] = std::move(r.files[i]); // held here alone, so they can give way
        }
        result.albumGain = r.albumGain;
    };

    const bool secureFirst = request_.mode == ReadMode::Secure;
    DiscRipResult first = run.pass(request_.rip.tracks, secureFirst, request_.rip.overwrite,
        secureFirst ? secureReader() : burstReader, observer);
    keep(first);
    result.status = first.status;
    result.error = first.error;

    auto audioPosition = [&](uint32_t track) {
        const auto audio = audioTrackIndexes(run.disc);
        for (size_t k = 0; k < audio.size(); ++k)
            if (run.disc.tracks[audio[k]].number == track)
                return k;
        return audio.size();
    };
    auto verdict = [&](uint32_t track) {
        const ArLookup& l = lookupResult();
        const auto sums = observer.sums(track);
        if (track == 0 && sums) {
            ArTrackResult r;
            r.verdict = ArVerdict::NotCovered;
            return r;
        }
        if (!sums || !result.lookupAsked || l.status == ArLookup::Status::Failed)
            return ArTrackResult {};
        if (l.status == ArLookup::Status::NotInDatabase) {
            ArTrackResult r;
            r.verdict = ArVerdict::NotInDatabase;
            return r;
        }
        return compareTrack(l.chunks, audioPosition(track), sums->arV1(), sums->arV2());
    };

    // CTDB's verdict on each track (by number) from what the observer holds now.
    auto ctdbVerdicts = [&]() {
        const CtdbComparison c = compareCtdb(ctdbResult(), observer.ctdbDisc());
        std::map<uint32_t, CtdbResult> byTrack;
        const auto audio = audioTrackIndexes(run.disc);
        for (size_t k = 0; k < audio.size() && k < c.tracks.size(); ++k)
            byTrack[run.disc.tracks[audio[k]].number] = c.tracks[k];
        return std::make_pair(c, byTrack);
    };

    // With keepGoing, a pass that failed only for some tracks goes on with the others.
    const bool keepGoing = request_.rip.keepGoing;
    auto goesOn = [&](RunStatus status) {
        return status == RunStatus::Done || (keepGoing && status == RunStatus::Failed);
    };
    auto ripped = [&](uint32_t track) {
        const auto o = outcomes.find(track);
        return o != outcomes.end() && o->second.status == TrackStatus::Done;
    };
    std::map<uint32_t, TrackVerification> firstReads;
    if (request_.mode == ReadMode::Verify && goesOn(first.status)) {
        const auto ctdbFirst = ctdbVerdicts().second;
        std::vector<RipTrack> again;
        for (const auto& t : request_.rip.tracks) {
            if (!ripped(t.track))
                continue; // failed on its own: nothing to read again
            const ArTrackResult ar = verdict(t.track);
            const auto sums = observer.sums(t.track);
            // CTDB confirms a track AccurateRip does not know (or could not be asked about).
            const auto c = ctdbFirst.find(t.track);
            const bool ctdbConfirms = c != ctdbFirst.end() && c->second.verdict == CtdbVerdict::Accurate
                && c->second.offset == 0
                && (ar.verdict == ArVerdict::NotInDatabase || ar.verdict == ArVerdict::Unchecked);
            if ((ar.verdict == ArVerdict::Accurate || ctdbConfirms)
                && run.reports[t.track].unreadable.empty())
                continue;
            TrackVerification before;
            before.firstRead = run.reports[t.track];
            before.firstCopyCrc = sums ? sums->copyCrc() : 0;
            before.firstAr = ar;
            firstReads[t.track] = before;
            again.push_back(t);
        }
        if (!again.empty()) {
            // The first pass's files of these tracks give way (a partial is held while it lives).
            for (const auto& t : again)
                files.erase(t.track);
            DiscRipResult second = run.pass(again, true, request_.rip.overwrite, secureReader(), observer);
            keep(second);
            if (result.status == RunStatus::Done || second.status == RunStatus::Cancelled) {
                result.status = second.status;
                result.error = second.error;
            } else if (second.status == RunStatus::Failed && result.error.empty()) {
                result.error = second.error;
            }
        }
    }

    // Each complete file once, in its final form and still under its partial name; a refusal fails that
    // track and the run. A rip that writes no files has none to hand over (its paths only name the tracks).
    if (request_.rip.fileComplete && goesOn(result.status)
        && request_.rip.encode.format != OutputFormat::None) {
        for (const auto& t : request_.rip.tracks) {
            auto o = outcomes.find(t.track);
            auto f = files.find(t.track);
            if (o == outcomes.end() || o->second.status != TrackStatus::Done || f == files.end())
                continue;
            std::string error;
            const OutputFile* refused = nullptr;
            for (const auto& file : f->second)
                if (!request_.rip.fileComplete(atFile(o->second, *file), result.albumGain, error)) {
                    refused = file.get();
                    break;
                }
            if (!refused)
                continue;
            const std::string shown = refused->path().string();
            files.erase(f); // the track's partials go; earlier files of those names stay
            o->second.status = TrackStatus::Failed;
            o->second.error = error;
            if (result.status != RunStatus::Failed)
                result.error = shown + ": " + error;
            result.status = RunStatus::Failed;
            if (!keepGoing)
                break;
        }
    }

    // Then each takes its final name: a complete one replaces an earlier file (with overwrite), a stopped
    // one only takes a name that is free.
    for (auto& [track, trackFiles] : files) {
        auto o = outcomes.find(track);
        if (o == outcomes.end())
            continue;
        const bool done = o->second.status == TrackStatus::Done;
        for (const auto& file : trackFiles) {
            if (file->commit(done) || !done)
                continue;
            o->second.status = TrackStatus::Failed;
            o->second.error = file->path().string() + ": " + file->reason();
            if (result.status != RunStatus::Failed)
                result.error = o->second.error;
            result.status = RunStatus::Failed;
            break; // the track's later files go with the rest below
        }
    }
    files.clear(); // what was not placed goes

    const auto [ctdbFinal, ctdbByTrack] = ctdbVerdicts();
    result.ctdb = ctdbFinal.disc;
    result.ctdbCrc = ctdbFinal.discCrc;
    for (const auto& t : request_.rip.tracks) {
        TrackVerification v;
        if (auto f = firstReads.find(t.track); f != firstReads.end())
            v = f->second;
        v.track = t.track;
        v.path = t.path;
        if (auto o = outcomes.find(t.track); o != outcomes.end()) {
            v.status = o->second.status;
            v.error = o->second.error;
        }
        v.read = run.reports[t.track];
        if (const auto sums = observer.sums(t.track)) {
            v.copyCrc = sums->copyCrc();
            v.arV1 = sums->arV1();
            v.arV2 = sums->arV2();
            v.frame450 = sums->frame450();
            v.ar = verdict(t.track);
        }
        if (const auto c = ctdbByTrack.find(t.track);
            c != ctdbByTrack.end() && v.status == TrackStatus::Done) {
            v.ctdb = c->second;
            const auto audio = audioTrackIndexes(run.disc);
            for (size_t k = 0; k < audio.size(); ++k)
                if (run.disc.tracks[audio[k]].number == t.track && k < ctdbFinal.trackCrcs.size())
                    v.ctdbCrc = ctdbFinal.trackCrcs[k];
        }
        result.tracks.push_back(std::move(v));
    }
    lookupResult();
    ctdbResult();
    if (cancelled_ && result.status == RunStatus::Done)
        result.status = RunStatus::Cancelled; // stopped while the database was awaited

    // The log and cue sheet, also after a failure (they say what happened).
    const bool overwrite = request_.rip.overwrite;
    const report::DiscFacts facts = !request_.logPath.empty() || !request_.cuePath.empty()
        ? report::readDiscFacts(letter)
        : report::DiscFacts {};
    if (!request_.logPath.empty()) {
        report::LogContext context { letter, drivePath(letter), utcNow(), facts };
        std::string error;
        if (writeWholeFile(request_.logPath, report::ripLogText(result, context), overwrite, error))
            result.logPath = request_.logPath;
        else
            result.reportError = "log not written: " + error;
    }
    if (!request_.cuePath.empty() && result.status == RunStatus::Done) {
        std::vector<report::CueTrack> cue;
        for (const auto& t : request_.rip.tracks)
            cue.push_back({ t.track, t.path, t.track == 0 ? 0 : run.disc.tracks[run.index[t.track]].start });
        std::sort(cue.begin(), cue.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
        std::string error;
        const std::string text
            = report::cueSheetText(cue, run.disc, facts, request_.metadata, result.ids->freedb);
        if (writeWholeFile(request_.cuePath, text, overwrite, error))
            result.cuePath = request_.cuePath;
        else
            result.reportError
                += (result.reportError.empty() ? "" : "; ") + ("cue sheet not written: " + error);
    }
    return result;
}

} // namespace vlr::verify

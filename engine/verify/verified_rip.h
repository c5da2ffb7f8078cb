// A whole-disc rip that proves its tracks: checksums of every track while it streams past, the
// AccurateRip lookup (in parallel with the first read), burst / secure / verify reading with the
// drive's offset corrected, and a log and cue sheet beside the files.
//
//   verify:  burst rip of all tracks ──> compare with the database ──> secure re-rip of the tracks it
//            does not confirm (or that had unreadable sectors) ──> compare again ──> log, cue sheet
#pragma once

#include "meta/disc_metadata.h"
#include "pipeline/disc_rip_job.h"
#include "verify/accuraterip_lookup.h"
#include "verify/ctdb_verify.h"
#include "verify/track_sources.h"
#include "verify/verify_settings.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vlr::verify {

struct VerifiedRipRequest {
    // drive, tracks, encode, jobs, overwrite, replayGain and progress are used as given (progress runs
    // 0-100 in each pass); source and observer are this rip's own. fileComplete is called once per
    // complete file after the last pass, in request order, so each file is handled in its final form.
    DiscRipRequest rip;
    ReadMode mode = ReadMode::Verify;
    int32_t offset = 0;
    std::string accurateRipUrl; // empty: no lookup (every track "not checked")
    std::string ctdbUrl; // the CUETools database; empty: no lookup
    std::filesystem::path logPath; // empty: no log
    std::filesystem::path cuePath; // empty: no cue sheet
    meta::DiscMetadata metadata; // titles for the cue sheet, when known
};

struct TrackVerification {
    uint32_t track = 0;
    std::filesystem::path path;
    TrackStatus status = TrackStatus::Pending;
    uint32_t copyCrc = 0; // CRC-32 of the PCM written
    uint32_t arV1 = 0;
    uint32_t arV2 = 0;
    uint32_t frame450 = 0;
    TrackReadReport read; // of the reading that made the file
    std::optional<TrackReadReport> firstRead; // verify mode: the burst, when the track was read again
    std::optional<uint32_t> firstCopyCrc; // ... and what it gave
    std::optional<ArTrackResult> firstAr;
    ArTrackResult ar;
    CtdbResult ctdb;
    std::optional<uint32_t> ctdbCrc; // the track's CTDB CRC as ripped
    std::string error;

    bool testMismatch() const; // a secure read's passes disagree without a repair to explain it
    // Not accurate in AccurateRip, or CTDB differs where AccurateRip does not confirm; unstable sectors,
    // or a test mismatch.
    bool verificationFailed() const;
    // AccurateRip confirms it, or CTDB does (as read, not at another offset) where AccurateRip has
    // nothing against it.
    bool verified() const;
};

struct VerifiedRipResult {
    RunStatus status = RunStatus::Failed;
    std::string error;
    ReadMode mode = ReadMode::Verify;
    int32_t offset = 0;
    std::string reader; // how sectors were read, for the log
    std::optional<AccurateRipId> ids;
    ArLookup lookup; // status Failed with an empty error: no lookup was asked for
    bool lookupAsked = false;
    CtdbLookup ctdbLookup;
    bool ctdbAsked = false;
    CtdbResult ctdb; // the whole disc's verdict
    std::optional<uint32_t> ctdbCrc; // the whole disc's CTDB CRC as ripped (every audio track read)
    uint32_t hiddenTrackSectors = 0; // audio before track 1's INDEX 01
    std::vector<TrackVerification> tracks; // in request order
    std::optional<Loudness> albumGain;
    std::filesystem::path logPath; // written ones only
    std::filesystem::path cuePath;
    std::string reportError; // the log or cue sheet could not be written

    uint64_t unreadableSectors() const;
    bool verificationFailed() const;
    // 0 done; 1 failed, or the log or cue sheet not written; 3 done with unreadable sectors; 4 done but
    // verification failed; 130 cancelled.
    int exitStatus() const;
};

class VerifiedRip {
public:
    explicit VerifiedRip(VerifiedRipRequest request);
    ~VerifiedRip();
    VerifiedRip(const VerifiedRip&) = delete;
    VerifiedRip& operator=(const VerifiedRip&) = delete;

    VerifiedRipResult run();
    void cancel(); // from any thread

private:
    struct Run;
    VerifiedRipRequest request_;
    std::atomic<bool> cancelled_ { false };
    std::mutex jobLock_;
    DiscRipJob* job_ = nullptr; // the pass running now
};

} // namespace vlr::verify

// A track's status and a run's progress as the exports report them (VLR_TRACK_…, VlrDiscRipProgress): one
// mapping for the disc rip and the verified rip.
#pragma once

#include "pipeline/disc_rip_job.h"
#include "vlr_dll.h"

namespace vlr {

inline int32_t trackStatusCode(TrackStatus status)
{
    switch (status) {
    case TrackStatus::Pending:
        return VLR_TRACK_PENDING;
    case TrackStatus::Running:
        return VLR_TRACK_RUNNING;
    case TrackStatus::Done:
        return VLR_TRACK_DONE;
    case TrackStatus::Cancelled:
        return VLR_TRACK_CANCELLED;
    case TrackStatus::Failed:
        break;
    }
    return VLR_TRACK_FAILED;
}

inline VlrDiscRipProgress progressCode(const RipProgress& p)
{
    VlrDiscRipProgress c {};
    c.track = p.track;
    c.status = static_cast<uint32_t>(trackStatusCode(p.status));
    c.trackPercent = p.trackPercent;
    c.overallPercent = p.overallPercent;
    for (uint32_t t : p.running)
        if (c.runningCount < 16)
            c.running[c.runningCount++] = t;
    return c;
}

} // namespace vlr

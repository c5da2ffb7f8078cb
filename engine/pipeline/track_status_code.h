// A track's status as the exports report it (VLR_TRACK_…): one mapping for the disc rip and the verified rip.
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

} // namespace vlr

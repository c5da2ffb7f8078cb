// Ripping one track of an audio CD into a WAV file.
#pragma once

#include "rip/track_rip.h"

namespace vlr {

// Every sector of the track after the 44-byte header, whose sizes come from the track's length. A
// stopped rip keeps the file with its header rewritten to the sectors written (where no file was before);
// a failed one removes it.
TrackRipOutcome ripWav(const TrackRipRequest& request);

} // namespace vlr

// Ripping one track of an audio CD straight into an MP3 file, without a WAV file on the way.
#pragma once

#include "rip/track_rip.h"

namespace vlr {

// The whole track encoded into the file. A stopped rip still flushes what was encoded and keeps the
// file; a failed one (file or encoder) removes it.
TrackRipOutcome ripMp3(const TrackRipRequest& request);

} // namespace vlr

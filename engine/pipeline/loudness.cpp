/*
 * Measures EBU R 128 loudness with libebur128 and turns it into a gain and a peak for each track
 * and for an album. The library state lives in a private State, so callers need not include the
 * library's header. The caller feeds one track's frames through add, then reads result. album
 * pools the states of several finished meters.
 */
#include "pipeline/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vlr {

namespace {
// The gain brings a track to this level: a track measured at -12 LUFS gets -6 dB, and one at -23
// LUFS gets +5 dB.
constexpr double kReferenceLufs = -18.0;

double gainFor(double lufs)
{
    // Silence has no loudness (-inf); it gets no gain rather than an infinite one.
    return lufs > -HUGE_VAL ? kReferenceLufs - lufs : 0.0;
}
} // namespace

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
    unsigned channels = 0;
    ~State() { ebur128_destroy(&meter); }
};

LoudnessMeter::LoudnessMeter(unsigned channels, unsigned sampleRate)
    : state_(std::make_unique<State>())
{
    state_->channels = channels;
    state_->meter = ebur128_init(channels, sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (!state_->meter)
        throw std::runtime_error("the loudness meter could not start");
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const int16_t* frames, size_t count)
{
    if (ebur128_add_frames_short(state_->meter, frames, count) != EBUR128_SUCCESS)
        throw std::runtime_error("the loudness meter failed");
}

Loudness LoudnessMeter::result() const
{
    Loudness out;
    // A failed measurement is treated like silence, so the gain becomes 0 dB and no error is
    // raised.
    double lufs = -HUGE_VAL;
    if (ebur128_loudness_global(state_->meter, &lufs) != EBUR128_SUCCESS)
        lufs = -HUGE_VAL;
    out.gainDb = gainFor(lufs);
    // The reported peak is the highest true peak over all channels. A channel whose query fails
    // adds nothing, and the peak stays at least 0.
    for (unsigned c = 0; c < state_->channels; ++c) {
        double peak = 0;
        if (ebur128_true_peak(state_->meter, c, &peak) == EBUR128_SUCCESS)
            out.peak = std::max(out.peak, peak);
    }
    return out;
}

std::optional<Loudness> LoudnessMeter::album(const std::vector<const LoudnessMeter*>& meters)
{
    if (meters.empty())
        return std::nullopt;
    std::vector<ebur128_state*> states;
    Loudness out;
    for (const LoudnessMeter* m : meters) {
        states.push_back(m->state_->meter);
        // Each track's own peak is taken, and the album keeps the largest. The loudness is
        // measured over all the states together, not as an average of the track gains.
        out.peak = std::max(out.peak, m->result().peak);
    }
    double lufs = -HUGE_VAL;
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS)
        lufs = -HUGE_VAL;
    out.gainDb = gainFor(lufs);
    return out;
}

} // namespace vlr

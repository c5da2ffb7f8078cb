// ReplayGain 2.0 values from EBU R 128 loudness (libebur128): -18 LUFS reference, true peak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vlr {

struct Loudness {
    double gainDb = 0; // to reach -18 LUFS
    double peak = 0; // linear, 1.0 = full scale
};

// Measures one track as its interleaved 16-bit frames go by.
class LoudnessMeter {
public:
    LoudnessMeter(unsigned channels, unsigned sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(const int16_t* frames, size_t count);
    Loudness result() const;

    // The album's values over the given meters (all of them complete). Nothing for no meters.
    static std::optional<Loudness> album(const std::vector<const LoudnessMeter*>& meters);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vlr

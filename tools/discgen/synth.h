// A small stereo synthesizer for the demo disc: a few soft instruments, a room reverb, mastering.
#pragma once

#include <cstdint>
#include <vector>

namespace discgen::synth {

inline constexpr int kRate = 44100;

enum class Voice {
    EPiano, // FM, bright attack mellowing out
    Bell, // FM with an inharmonic partial, long ring
    Pluck, // plucked string (Karplus-Strong)
    Pad, // soft additive chord pad, slow swell
    Bass, // round sine bass
    Flute, // breathy sine lead with late vibrato
};

class Mix {
public:
    explicit Mix(double seconds);
    // A note: start and length in seconds, MIDI pitch, velocity 0..1, pan -1 (left) .. 1 (right).
    void note(Voice voice, double start, double length, int midi, double velocity, double pan);
    // Reverb, fades, peak normalised to peak (below full scale), 16-bit little-endian stereo,
    // padded with silence to whole CD sectors.
    std::vector<uint8_t> master(double peak, double fadeIn, double fadeOut) const;
    double seconds() const { return static_cast<double>(left_.size()) / kRate; }

private:
    std::vector<float> left_, right_;
    uint32_t noiseSeed_ = 12345;
};

} // namespace discgen::synth

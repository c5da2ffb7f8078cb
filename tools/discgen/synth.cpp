/*
 * Renders notes additively into two float buffers at 44100 Hz: note() picks an envelope and tail
 * per voice, synthesizes each sample and adds it, panned, dropping whatever falls past the end.
 * master() works on copies and leaves the mix unchanged: it adds a mono-fed reverb with a slightly
 * different room per side, raised-cosine fades and peak normalisation, then packs 16-bit
 * little-endian stereo. All notes must be added before master() is called, as it only reads what
 * is already mixed.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace discgen::synth {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double frequency(int midi)
{
    // Equal temperament from A 440 Hz at MIDI 69: 60 gives about 261.6 Hz, 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Attack, exponential decay towards a sustain level, linear release after the note's length.
struct Envelope {
    double attack, decay, sustain, release;
    double at(double t, double length) const
    {
        // The level rises linearly to 1 over attack, then decays towards sustain with time
        // constant decay; past length it shrinks linearly to 0 over release. Bass (sustain 0.55,
        // decay 0.5) at 0.512 s: 0.55 + 0.45·e^-1 ≈ 0.72.
        double level = t < attack ? t / attack : sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
        if (t > length)
            level *= std::max(0.0, 1 - (t - length) / release);
        return level;
    }
};

// Schroeder-style room: parallel damped combs into series allpasses.
class Reverb {
public:
    // spread lengthens every delay line equally, so the left and right rooms (0 and 23) echo at
    // slightly different times.
    explicit Reverb(int spread)
    {
        for (int n : { 1116, 1188, 1277, 1356 })
            combs_.push_back(Comb { std::vector<float>(static_cast<size_t>(n + spread)), 0, 0 });
        for (int n : { 556, 441 })
            allpasses_.push_back(Allpass { std::vector<float>(static_cast<size_t>(n + spread)), 0 });
    }
    float process(float in)
    {
        float out = 0;
        for (auto& c : combs_) {
            // slot holds the sample written one buffer length ago: the comb outputs it, low-passes
            // it into filter and feeds it back at 0.8 with the input, so each echo is quieter and
            // duller.
            float& slot = c.buffer[c.pos];
            c.filter = slot * 0.7f + c.filter * 0.3f;
            out += slot;
            slot = in + c.filter * 0.8f;
            c.pos = (c.pos + 1) % c.buffer.size();
        }
        for (auto& a : allpasses_) {
            float& slot = a.buffer[a.pos];
            const float delayed = slot;
            slot = out + delayed * 0.5f;
            out = delayed - out;
            a.pos = (a.pos + 1) % a.buffer.size();
        }
        return out;
    }

private:
    struct Comb {
        std::vector<float> buffer;
        size_t pos;
        float filter;
    };
    struct Allpass {
        std::vector<float> buffer;
        size_t pos;
    };
    std::vector<Comb> combs_;
    std::vector<Allpass> allpasses_;
};

} // namespace

Mix::Mix(double seconds)
    : left_(static_cast<size_t>(seconds * kRate))
    , right_(static_cast<size_t>(seconds * kRate))
{ }

void Mix::note(Voice voice, double start, double length, int midi, double velocity, double pan)
{
    const double f = frequency(midi);
    Envelope env {};
    double tail = 0;
    switch (voice) {
    case Voice::EPiano:
        env = { 0.004, 0.9, 0.0, 0.12 };
        tail = 2.5;
        break;
    case Voice::Bell:
        env = { 0.002, 1.6, 0.0, 0.6 };
        tail = 4.0;
        break;
    case Voice::Pluck:
        env = { 0.004, 1.0, 1.0, 0.08 };
        tail = 0.1;
        break;
    case Voice::Pad:
        env = { 0.7, 1.0, 1.0, 1.2 };
        tail = 1.2;
        break;
    case Voice::Bass:
        env = { 0.012, 0.5, 0.55, 0.15 };
        tail = 0.15;
        break;
    case Voice::Flute:
        env = { 0.08, 0.4, 0.8, 0.25 };
        tail = 0.25;
        break;
    }
    const auto first = static_cast<size_t>(start * kRate);
    // The inner min keeps the subtraction from wrapping when a note starts past the end, giving
    // count 0.
    const auto count = std::min(
        static_cast<size_t>((length + tail) * kRate), left_.size() - std::min(first, left_.size()));
    // Equal-power pan.
    const double angle = (pan + 1) * std::numbers::pi / 4;
    const double gl = std::cos(angle) * velocity, gr = std::sin(angle) * velocity;

    // The string of the plucked voice: a burst of soft noise, averaged on every pass.
    std::vector<float> string;
    size_t stringPos = 0;
    if (voice == Voice::Pluck) {
        // The delay line is one period long, truncated: MIDI 57 at 220 Hz gives 200 samples from
        // 200.45.
        string.resize(static_cast<size_t>(kRate / f));
        for (auto& s : string) {
            // The generator state lives in the Mix, so each pluck gets fresh noise and the same
            // calls in the same order render the same audio.
            noiseSeed_ = noiseSeed_ * 1664525u + 1013904223u;
            s = static_cast<float>(noiseSeed_ >> 8) / static_cast<float>(1 << 24) * 2 - 1;
        }
        // Smoothed noise plucks softly, like a thumb rather than a pick.
        for (int pass = 0; pass < 4; ++pass) {
            float previous = string.back();
            for (auto& s : string)
                previous = s = previous * 0.6f + s * 0.4f;
        }
    }

    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double phase = kTwoPi * f * t;
        double v = 0;
        switch (voice) {
        case Voice::EPiano: {
            // The FM index fades from 1.4, so the tone is bright at the attack and near a pure
            // sine a second later.
            const double index = 1.4 * std::exp(-t * 3.0);
            v = std::sin(phase + index * std::sin(phase)) * 0.8
                + std::sin(2 * phase) * 0.08 * std::exp(-t * 6);
            break;
        }
        case Voice::Bell: {
            const double index = 2.0 * std::exp(-t * 1.5);
            v = std::sin(phase + index * std::sin(3.5 * phase)) * 0.7;
            break;
        }
        case Voice::Pluck: {
            const size_t next = (stringPos + 1) % string.size();
            v = string[stringPos] * 2.5;
            // Averaging neighbours and scaling by 0.996 damps the string and dulls it on each trip
            // round.
            string[stringPos] = 0.996f * 0.5f * (string[stringPos] + string[next]);
            stringPos = next;
            break;
        }
        case Voice::Pad: {
            const double wobble = 1 + 0.0025 * std::sin(kTwoPi * 0.3 * t);
            for (int h = 1; h <= 6; ++h) {
                const double a = 0.5 / (h * h * 0.6 + 0.4);
                // Six harmonics of amplitude 0.5/(0.6h²+0.4), 0.5 for the first, each a pair
                // detuned by ±0.23% with one side wobbling at 0.3 Hz, so they beat slowly.
                v += a * (std::sin(h * phase * 1.0023 * wobble) + std::sin(h * phase * 0.9977)) * 0.5;
            }
            v *= 0.6;
            break;
        }
        case Voice::Bass:
            v = std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.06 * std::sin(3 * phase);
            v *= 0.8;
            break;
        case Voice::Flute: {
            const double vibrato
                = t > 0.25 ? 0.004 * std::sin(kTwoPi * 5.2 * t) * std::min(1.0, (t - 0.25) * 2) : 0;
            const double p = phase * (1 + vibrato);
            v = std::sin(p) + 0.18 * std::sin(2 * p) + 0.05 * std::sin(3 * p);
            v *= 0.7;
            break;
        }
        }
        const double e = env.at(t, length);
        left_[first + i] += static_cast<float>(v * e * gl);
        right_[first + i] += static_cast<float>(v * e * gr);
    }
}

std::vector<uint8_t> Mix::master(double peak, double fadeIn, double fadeOut) const
{
    const size_t n = left_.size();
    std::vector<float> l(left_), r(right_);
    Reverb roomL(0), roomR(23);
    for (size_t i = 0; i < n; ++i) {
        const float in = (left_[i] + right_[i]) * 0.08f;
        l[i] += roomL.process(in) * 0.9f;
        r[i] += roomR.process(in) * 0.9f;
    }
    float highest = 1e-9f;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double remaining = static_cast<double>(n - i) / kRate;
        const double fade = std::min({ 1.0, t / fadeIn, remaining / fadeOut });
        // A raised-cosine fade sounds gentler than a straight line.
        const auto g
            = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(fade, 0.0, 1.0)));
        l[i] *= g;
        r[i] *= g;
        highest = std::max({ highest, std::fabs(l[i]), std::fabs(r[i]) });
    }
    const double gain = peak / highest;
    // Rounds up to whole 588-frame sectors (2352 bytes of 16-bit stereo): 1,587,600 frames is
    // exactly 2700 sectors, one more frame would pad to 2701.
    const size_t frames = (n + 587) / 588 * 588; // whole sectors
    std::vector<uint8_t> pcm(frames * 4, 0);
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double s = std::clamp((c ? r[i] : l[i]) * gain, -1.0, 1.0);
            const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767)));
            pcm[i * 4 + static_cast<size_t>(c) * 2] = v & 0xFF;
            pcm[i * 4 + static_cast<size_t>(c) * 2 + 1] = v >> 8;
        }
    }
    return pcm;
}

} // namespace discgen::synth

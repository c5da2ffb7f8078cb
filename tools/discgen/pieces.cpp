// The three pieces of the demo disc, each a different mood.
#include "pieces.h"

#include <cstddef>
#include <vector>

namespace discgen::synth {

namespace {

// A voicing in MIDI notes, indexed by the arpeggio patterns, with a separate bass note; the loops
// here hold three or four notes per chord.
struct Chord {
    std::vector<int> notes; // voicing, MIDI
    int bass;
};

// Position and length are counted in beats; melody() turns them into seconds.
struct MelodyNote {
    double beat; // within the bar
    double beats;
    int midi;
};

using Bar = std::vector<MelodyNote>;

void melody(Mix& mix, Voice voice, double barStart, double beat, const Bar& bar, double velocity, double pan)
{
    for (const auto& n : bar)
        mix.note(voice, barStart + n.beat * beat, n.beats * beat * 0.95, n.midi, velocity, pan);
}

} // namespace

// Bright and cheerful: electric-piano arpeggios over I-V-vi-IV in C, a singing lead joins.
Mix morningLight()
{
    // 96 bpm gives 0.625 s per beat and 2.5 s per four-beat bar.
    const double beat = 60.0 / 96;
    const double bar = 4 * beat;
    const std::vector<Chord> loop
        = { { { 60, 64, 67 }, 48 }, { { 59, 62, 67 }, 43 }, { { 57, 60, 64 }, 45 }, { { 57, 60, 65 }, 41 } };
    const std::vector<Bar> tune = {
        { { 0, 1, 76 }, { 1, 1, 79 }, { 2, 1, 76 }, { 3, 1, 72 } },
        { { 0, 2, 74 }, { 2, 1, 71 }, { 3, 1, 74 } },
        { { 0, 1, 72 }, { 1, 1, 76 }, { 2, 2, 81 } },
        { { 0, 1, 79 }, { 1, 1, 77 }, { 2, 1, 76 }, { 3, 1, 72 } },
        { { 0, 1, 76 }, { 1, 1, 79 }, { 2, 1, 84 }, { 3, 1, 79 } },
        { { 0, 2, 79 }, { 2, 1, 77 }, { 3, 1, 74 } },
        { { 0, 1, 72 }, { 1, 1, 76 }, { 2, 1, 81 }, { 3, 1, 79 } },
        { { 0, 2, 77 }, { 2, 2, 74 } },
    };
    const int bars = 12;
    // Twelve bars (30 s), one more for the closing chord and 3.5 s for its ring and the reverb: 36
    // s, since note() drops whatever falls past the end.
    Mix mix(bars * bar + bar + 3.5);
    // Voicing indexes for the eight half-beat arpeggio steps of each bar.
    const int pattern[8] = { 0, 1, 2, 1, 0, 2, 1, 2 };
    for (int b = 0; b < bars; ++b) {
        const Chord& c = loop[static_cast<std::size_t>(b % 4)];
        const double t0 = b * bar;
        for (int e = 0; e < 8; ++e) {
            // Odd steps in the second half (e = 5 and 7) jump an octave; odd steps are also softer
            // and panned right, even steps left.
            const int note = c.notes[static_cast<std::size_t>(pattern[e])] + (e >= 4 && e % 2 ? 12 : 0);
            mix.note(
                Voice::EPiano, t0 + e * beat / 2, beat / 2, note, e % 2 ? 0.22 : 0.3, e % 2 ? 0.35 : -0.35);
        }
        mix.note(Voice::Bass, t0, beat * 1.9, c.bass, 0.55, 0);
        mix.note(Voice::Bass, t0 + 2 * beat, beat * 1.4, c.bass, 0.5, 0);
        mix.note(Voice::Bass, t0 + 3.5 * beat, beat * 0.45, c.bass + 7, 0.35, 0);
        // The lead enters at bar 4 and plays the eight tune bars once, through bar 11, so bars
        // must stay four more than the tune's length.
        if (b >= 4)
            melody(mix, Voice::Flute, t0, beat, tune[static_cast<std::size_t>(b - 4)], 0.42, 0.1);
    }
    // Home: a C chord left to ring.
    const double end = bars * bar;
    // Pan follows pitch: 48 sits at -0.5, 72 at +0.5.
    for (int n : { 48, 60, 64, 67, 72 })
        mix.note(Voice::EPiano, end, bar, n, 0.3, (n - 60) / 24.0);
    mix.note(Voice::Bass, end, bar, 36, 0.5, 0);
    return mix;
}

// Wistful: a plucked waltz in A minor, a bell tune falling like rain, a pad on the repeat.
Mix rainWaltz()
{
    // 92 bpm in three: about 0.652 s per beat and 1.957 s per bar.
    const double beat = 60.0 / 92;
    const double bar = 3 * beat;
    const std::vector<Chord> loop = { { { 57, 60, 64 }, 45 }, { { 57, 62, 65 }, 50 }, { { 55, 59, 62 }, 43 },
        { { 55, 60, 64 }, 48 }, { { 53, 57, 60 }, 41 }, { { 53, 57, 62 }, 50 }, { { 56, 59, 64 }, 40 },
        { { 57, 60, 64 }, 45 } };
    const std::vector<Bar> tune = {
        { { 0, 2, 76 }, { 2, 1, 72 } },
        { { 0, 2, 74 }, { 2, 1, 77 } },
        { { 0, 3, 74 } },
        { { 0, 2, 72 }, { 2, 1, 67 } },
        { { 0, 2, 69 }, { 2, 1, 72 } },
        { { 0, 2, 74 }, { 2, 1, 77 } },
        { { 0, 2, 76 }, { 2, 1, 71 } },
        { { 0, 3, 69 } },
    };
    const int bars = 16;
    Mix mix(bars * bar + bar + 4.5);
    const int pattern[6] = { 0, 1, 2, 1, 2, 1 };
    for (int b = 0; b < bars; ++b) {
        const Chord& c = loop[static_cast<std::size_t>(b % 8)];
        const double t0 = b * bar;
        for (int e = 0; e < 6; ++e) {
            // Six half-beat steps per bar; only the third (e = 2) is lifted an octave, the
            // downbeat is loudest and odd steps pan left.
            const int note = c.notes[static_cast<std::size_t>(pattern[e])] + (e == 2 ? 12 : 0);
            mix.note(
                Voice::Pluck, t0 + e * beat / 2, beat / 2, note, e == 0 ? 0.4 : 0.3, e % 2 ? -0.45 : 0.2);
        }
        mix.note(Voice::Bass, t0, bar * 0.9, c.bass, 0.5, 0);
        // tune[b % 8] makes the bell start at bar 2 on the third tune bar, then replay all eight
        // from bar 8, louder (0.3 against 0.24), when the pad joins an octave below the chord.
        if (b >= 2)
            melody(
                mix, Voice::Bell, t0, beat, tune[static_cast<std::size_t>(b % 8)], b >= 8 ? 0.3 : 0.24, 0.25);
        if (b >= 8)
            for (int n : c.notes)
                mix.note(Voice::Pad, t0, bar, n - 12, 0.09, -0.2);
    }
    const double end = bars * bar;
    for (int n : { 57, 60, 64, 69 })
        mix.note(Voice::Pluck, end + (n - 57) * 0.04, bar, n, 0.3, 0);
    mix.note(Voice::Bell, end, bar, 81, 0.2, 0.25);
    mix.note(Voice::Bass, end, bar, 33, 0.5, 0);
    return mix;
}

// Calm: a slow pad under a flute in F, a bell now and then like a lantern coming on.
Mix eveningLanterns()
{
    // 68 bpm: about 0.882 s per beat and 3.53 s per bar; with eight bars tune[b] covers each bar
    // once.
    const double beat = 60.0 / 68;
    const double bar = 4 * beat;
    const std::vector<Chord> loop = { { { 53, 57, 60, 64 }, 41 }, { { 53, 57, 58, 62 }, 46 },
        { { 53, 55, 58, 62 }, 43 }, { { 53, 55, 58, 60 }, 48 } };
    const std::vector<Bar> tune = {
        { { 0, 1.5, 72 }, { 1.5, 0.5, 69 }, { 2, 2, 67 } },
        { { 0, 1, 69 }, { 1, 1, 70 }, { 2, 2, 74 } },
        { { 0, 1.5, 72 }, { 1.5, 0.5, 70 }, { 2, 2, 67 } },
        { { 0, 1, 65 }, { 1, 1, 67 }, { 2, 2, 72 } },
        { { 0, 2, 76 }, { 2, 2, 72 } },
        { { 0, 1, 74 }, { 1, 1, 72 }, { 2, 2, 69 } },
        { { 0, 1, 70 }, { 1, 1, 72 }, { 2, 2, 74 } },
        { { 0, 3, 72 }, { 3, 1, 70 } },
    };
    const int bars = 8;
    Mix mix(bars * bar + bar + 4.0);
    for (int b = 0; b < bars; ++b) {
        const Chord& c = loop[static_cast<std::size_t>(b % 4)];
        const double t0 = b * bar;
        for (int n : c.notes)
            mix.note(Voice::Pad, t0, bar, n, 0.12, (n - 57) / 10.0);
        mix.note(Voice::Bass, t0, beat * 1.9, c.bass, 0.45, 0);
        mix.note(Voice::Bass, t0 + 2 * beat, beat * 1.9, c.bass, 0.38, 0);
        // A bell an octave above the chord's top note: on the downbeat panned right in even bars,
        // 2.5 beats in and panned left in odd bars.
        mix.note(
            Voice::Bell, t0 + (b % 2 ? 2.5 : 0) * beat, beat, c.notes.back() + 12, 0.13, b % 2 ? -0.5 : 0.5);
        melody(mix, Voice::Flute, t0, beat, tune[static_cast<std::size_t>(b)], 0.4, -0.05);
    }
    const double end = bars * bar;
    for (int n : { 53, 57, 60, 64 })
        mix.note(Voice::Pad, end, bar, n, 0.12, (n - 57) / 10.0);
    mix.note(Voice::Flute, end, bar * 0.9, 69, 0.35, -0.05);
    mix.note(Voice::Bell, end + beat, 2 * beat, 77, 0.12, 0.4);
    mix.note(Voice::Bass, end, bar, 41, 0.45, 0);
    return mix;
}

} // namespace discgen::synth

// TrackList: the rows of the main window's track list without any widget: which tracks the disc has,
// which are ticked, their titles and play times, and the track lengths the position knob scales by.
// The window shows these rows in its list control and sends every change through here.
#pragma once

#include "vlr_dll.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

class TrackList {
public:
    struct Row {
        uint32_t track = 0; // 1..99
        bool ticked = true; // rows are added ticked
        std::string title; // UTF-8, as the list shows it
        std::string playTime; // "m:ss"
    };

    // Track numbers index the lengths directly, as the player reports by track number.
    static constexpr std::size_t kLengthSlots = 100;

    void clear() { rows_.clear(); }
    // Appends an audio track, ticked and titled "Music N", its play time shown as "m:ss".
    void add(uint32_t track, int minutes, int seconds);

    int count() const { return static_cast<int>(rows_.size()); }
    // Null when there is no such row.
    const Row* row(int index) const;
    // The row holding the track, -1 when none does.
    int indexOfTrack(uint32_t track) const;

    void setTicked(int index, bool ticked);
    // Flips one row; false when there is no such row.
    bool flip(int index);
    void tickAll();
    void tickNone();
    void invert();
    int tickedCount() const;

    // The first ticked row at or below the row of `track` (at or above it for previousTicked); 0 when
    // no row holds `track` or no ticked row lies that way. The player's Next, Previous and end-of-track
    // steps rely on the "no row holds the track" case stopping the search rather than skipping ahead.
    uint32_t nextTicked(uint32_t track) const;
    uint32_t previousTicked(uint32_t track) const;

    // Titles from a lookup: every row takes the slot of its track, empty slots included.
    void applyTitles(const TitleTable& titles);
    void setTitle(int index, std::string title);

    // Length in sectors by track number; 0 for numbers outside the table. Entries survive clear():
    // a data track or a track missing from the next disc leaves the older value in place.
    int32_t length(uint32_t track) const { return track < kLengthSlots ? lengths_[track] : 0; }
    void setLength(uint32_t track, int32_t sectors);

private:
    std::vector<Row> rows_;
    std::array<int32_t, kLengthSlots> lengths_ {};
};

} // namespace vellora

/*
 * Holds the track list's rows in the order they were added, plus a separate table of lengths
 * indexed by track number. Row methods take row indexes and ignore any that are out of range. The
 * ticked searches take a track number, find its row with indexOfTrack and walk the rows from
 * there.
 */
#include "TrackList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vellora {

void TrackList::add(uint32_t track, int minutes, int seconds)
{
    char time[32];
    // For example, 3 minutes and 7 seconds become "3:07".
    std::snprintf(time, sizeof time, "%d:%02d", minutes, seconds);
    rows_.push_back(Row { track, true, "Music " + std::to_string(track), time });
}

const TrackList::Row* TrackList::row(int index) const
{
    return index >= 0 && index < count() ? &rows_[static_cast<std::size_t>(index)] : nullptr;
}

int TrackList::indexOfTrack(uint32_t track) const
{
    // A linear search; when a track number appears twice, the first row wins.
    for (int i = 0; i < count(); ++i)
        if (rows_[static_cast<std::size_t>(i)].track == track)
            return i;
    return -1;
}

void TrackList::setTicked(int index, bool ticked)
{
    if (index >= 0 && index < count())
        rows_[static_cast<std::size_t>(index)].ticked = ticked;
}

bool TrackList::flip(int index)
{
    if (index < 0 || index >= count())
        return false;
    Row& r = rows_[static_cast<std::size_t>(index)];
    r.ticked = !r.ticked;
    return true;
}

void TrackList::tickAll()
{
    for (Row& r : rows_)
        r.ticked = true;
}

void TrackList::tickNone()
{
    for (Row& r : rows_)
        r.ticked = false;
}

void TrackList::invert()
{
    for (Row& r : rows_)
        r.ticked = !r.ticked;
}

int TrackList::tickedCount() const
{
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.ticked; }));
}

uint32_t TrackList::nextTicked(uint32_t track) const
{
    const int start = indexOfTrack(track);
    // A missing track starts the loop at count(), so it runs no step and 0 is returned; otherwise
    // the track's own row counts if it is ticked.
    for (int i = start < 0 ? count() : start; i < count(); ++i)
        if (rows_[static_cast<std::size_t>(i)].ticked)
            return rows_[static_cast<std::size_t>(i)].track;
    return 0;
}

uint32_t TrackList::previousTicked(uint32_t track) const
{
    // The -1 from indexOfTrack skips the loop at once, which gives 0.
    for (int i = indexOfTrack(track); i >= 0; --i)
        if (rows_[static_cast<std::size_t>(i)].ticked)
            return rows_[static_cast<std::size_t>(i)].track;
    return 0;
}

void TrackList::applyTitles(const TitleTable& titles)
{
    for (Row& r : rows_) {
        // Slot 0 holds track 1; a row whose number lies outside 1..VLR_TITLE_SLOTS keeps its
        // title.
        if (r.track < 1 || r.track > VLR_TITLE_SLOTS)
            continue;
        const char* slot = titles.Titles[r.track - 1];
        // strnlen stops at VLR_TITLE_SIZE, so a slot filled to its end without a terminator still
        // gives a bounded title.
        r.title.assign(slot, strnlen(slot, VLR_TITLE_SIZE));
    }
}

void TrackList::setTitle(int index, std::string title)
{
    if (index >= 0 && index < count())
        rows_[static_cast<std::size_t>(index)].title = std::move(title);
}

void TrackList::setLength(uint32_t track, int32_t sectors)
{
    // Numbers of 100 and up are dropped, and length() gives 0 for them.
    if (track < kLengthSlots)
        lengths_[track] = sectors;
}

} // namespace vellora

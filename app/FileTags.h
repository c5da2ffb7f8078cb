// Tags for the files the program writes: a ripped track from the disc's record (album, artists, year,
// genre, ISRC, ids, cover) and what the track list shows of it, a converted file from its source. Plain
// engine calls, made on the worker's thread.
#pragma once

#include "TagSettings.h"

#include "vlr_dll.h"

#include <QString>

#include <cstdint>
#include <memory>

struct TrackTagFields {
    QString title;
    uint32_t trackNumber = 0;
    uint32_t trackTotal = 0;
    QString album;
    QString artist;
    QString year;
    QString genre;
};

struct TagSetFree {
    void operator()(VLR_TAGS* tags) const { VLRDLL_Tags_Free(tags); }
};
using TagSetPtr = std::unique_ptr<VLR_TAGS, TagSetFree>;

// Album, artist, year and genre of the track from the disc's record (null: none), for names and tags;
// the title and numbers stay as the track list gave them.
void FillFromDisc(TrackTagFields& fields, VLR_DISC* disc);

// The tag set of a ripped track: everything the record holds for it (when there is one), with the list's
// title and the track count of the list when the record has none. Null only when the engine fails.
TagSetPtr MakeTrackTags(const TrackTagFields& fields, VLR_DISC* disc);

// Writes a set into the complete file at path; false when the engine could not (reason on stderr).
bool WriteTrackTags(const QString& path, VLR_TAGS* tags, const TagSettings& settings);

// Both steps at once.
bool TagRippedFile(
    const QString& path, const TrackTagFields& fields, const TagSettings& settings, VLR_DISC* disc = nullptr);

// Carries the source's tags over to the converted file; true, file untouched, when the source has none.
bool CarryTags(const QString& source, const QString& destination, const TagSettings& settings);

// Where a ripped track goes below the output folder: the settings' name template (sub-folders joined
// with '/'), or usualName when there is no template.
QString RippedFileName(const TagSettings& settings, const TrackTagFields& fields, const QString& extension,
    const QString& usualName);

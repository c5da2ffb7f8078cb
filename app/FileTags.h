// Tags for the files the program writes: a ripped track from what the track list knows of it, a
// converted file from its source. Plain engine calls, made on the worker's thread.
#pragma once

#include "TagSettings.h"

#include <QString>

#include <cstdint>

struct TrackTagFields {
    QString title;
    uint32_t trackNumber = 0;
    uint32_t trackTotal = 0;
    QString album;
    QString artist;
    QString year;
    QString genre;
};

// Writes the fields into the complete file at path; false when the engine could not (reason on stderr).
bool TagRippedFile(const QString& path, const TrackTagFields& fields, const TagSettings& settings);

// Carries the source's tags over to the converted file; true, file untouched, when the source has none.
bool CarryTags(const QString& source, const QString& destination, const TagSettings& settings);

// Where a ripped track goes below the output folder: the settings' name template (sub-folders joined
// with '/'), or usualName when there is no template.
QString RippedFileName(const TagSettings& settings, const TrackTagFields& fields, const QString& extension,
    const QString& usualName);

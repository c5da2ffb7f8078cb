/*
 * Builds, writes and carries the tags of the program's files, and names ripped files, through the
 * engine's tag and disc calls. FillFromDisc copies the record's album fields into TrackTagFields;
 * MakeTrackTags turns those fields, or the record's own tag set, into an owned VLR_TAGS;
 * WriteTrackTags stores that set into the finished file, and TagRippedFile chains the last two.
 * Text crosses to the engine as UTF-8, paths in the local file-name encoding.
 */
#include "FileTags.h"

#include "common/name_template.h"
#include "vlr_dll.h"

#include <QFile>

#include <memory>

namespace {

// The UTF-8 bytes are a temporary that lasts until the engine call returns.
void set(VLR_TAGS* tags, const char* field, const QString& value)
{
    VLRDLL_Tags_Set(tags, field, value.toUtf8().constData());
}

// A null answer from the engine becomes an empty QString.
QString discText(VLR_DISC* disc, const char* field)
{
    const char* text = VLRDLL_Disc_Get(disc, field);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

void FillFromDisc(TrackTagFields& f, VLR_DISC* disc)
{
    if (!disc)
        return;
    f.album = discText(disc, "album");
    f.artist = discText(disc, "albumartist");
    f.year = discText(disc, "year");
    f.genre = discText(disc, "genre");
    // A compilation's track names its own artist, which the file name should carry too.
    for (int i = 0; i < VLRDLL_Disc_TrackCount(disc); ++i) {
        // The record's track is found by its "number" text, so a missing or non-numeric number
        // reads as 0 and matches only a trackNumber of 0.
        if (QString::fromUtf8(VLRDLL_Disc_GetTrack(disc, i, "number")).toUInt() != f.trackNumber)
            continue;
        const QString own = QString::fromUtf8(VLRDLL_Disc_GetTrack(disc, i, "artist"));
        // Only a non-empty track artist replaces the album artist; the loop does not stop at a
        // match, so with several matches the last non-empty one wins.
        if (!own.isEmpty())
            f.artist = own;
    }
}

TagSetPtr MakeTrackTags(const TrackTagFields& f, VLR_DISC* disc)
{
    // The record's own tag set for the track comes first; only when there is no record, or it
    // yields none, are the five list fields written into a fresh set.
    TagSetPtr tags(disc ? VLRDLL_Disc_TrackTags(disc, static_cast<int32_t>(f.trackNumber)) : nullptr);
    if (!tags) {
        tags.reset(VLRDLL_Tags_Create());
        // A null set is returned as is; WriteTrackTags then reports false for it.
        if (!tags)
            return tags;
        set(tags.get(), "artist", f.artist);
        set(tags.get(), "album", f.album);
        set(tags.get(), "albumartist", f.artist);
        set(tags.get(), "year", f.year);
        set(tags.get(), "genre", f.genre);
    }
    // The file is named after the list's title, so the tag says the same.
    if (!f.title.isEmpty())
        set(tags.get(), "title", f.title);
    if (f.trackNumber)
        set(tags.get(), "track", QString::number(f.trackNumber));
    const char* total = VLRDLL_Tags_Get(tags.get(), "tracktotal");
    // A tracktotal from the record is kept; the list's count fills it only when absent or empty,
    // e.g. a record without one and trackTotal 12 gives "12".
    if (f.trackTotal && (!total || !*total))
        set(tags.get(), "tracktotal", QString::number(f.trackTotal));
    return tags;
}

bool WriteTrackTags(const QString& path, VLR_TAGS* tags, const TagSettings& settings)
{
    // A null tag set fails without any engine call; a nonzero engine result counts as success.
    return tags && VLRDLL_Tags_Write(QFile::encodeName(path).constData(), tags, settings.TagFlags()) != 0;
}

bool TagRippedFile(const QString& path, const TrackTagFields& f, const TagSettings& settings, VLR_DISC* disc)
{
    const TagSetPtr tags = MakeTrackTags(f, disc);
    return WriteTrackTags(path, tags.get(), settings);
}

bool CarryTags(const QString& source, const QString& destination, const TagSettings& settings)
{
    return VLRDLL_Tags_Copy(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData(),
               settings.TagFlags())
        != 0;
}

QString RippedFileName(
    const TagSettings& settings, const TrackTagFields& f, const QString& extension, const QString& usualName)
{
    // An empty template leaves the caller's usual name as it is; otherwise the expanded components
    // are joined into one relative path.
    if (settings.nameTemplate.isEmpty())
        return usualName;
    vlr::NameFields fields;
    fields.artist = f.artist.toStdString();
    fields.album = f.album.toStdString();
    fields.title = f.title.toStdString();
    fields.year = f.year.toStdString();
    fields.track = static_cast<int>(f.trackNumber);
    return QString::fromStdString(vlr::joinComponents(
        vlr::expandNameTemplate(settings.nameTemplate.toStdString(), fields, extension.toStdString())));
}

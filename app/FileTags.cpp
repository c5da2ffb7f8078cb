#include "FileTags.h"

#include "common/name_template.h"
#include "vlr_dll.h"

#include <QFile>

#include <memory>

namespace {

struct TagsDeleter {
    void operator()(VLR_TAGS* tags) const { VLRDLL_Tags_Free(tags); }
};

void set(VLR_TAGS* tags, const char* field, const QString& value)
{
    VLRDLL_Tags_Set(tags, field, value.toUtf8().constData());
}

} // namespace

bool TagRippedFile(const QString& path, const TrackTagFields& f, const TagSettings& settings)
{
    const std::unique_ptr<VLR_TAGS, TagsDeleter> tags(VLRDLL_Tags_Create());
    if (!tags)
        return false;
    set(tags.get(), "title", f.title);
    set(tags.get(), "artist", f.artist);
    set(tags.get(), "album", f.album);
    set(tags.get(), "albumartist", f.artist);
    set(tags.get(), "year", f.year);
    set(tags.get(), "genre", f.genre);
    if (f.trackNumber)
        set(tags.get(), "track", QString::number(f.trackNumber));
    if (f.trackTotal)
        set(tags.get(), "tracktotal", QString::number(f.trackTotal));
    return VLRDLL_Tags_Write(QFile::encodeName(path).constData(), tags.get(), settings.TagFlags()) != 0;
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

/*
 * Turns a TagSet into Vorbis comments plus a front-cover picture, and back, for FLAC files and for
 * Ogg comments alike. Writing first clears the existing fields and pictures. It then adds the
 * table's text fields, the numbers, the date and the ReplayGain pairs, and hands a new picture to
 * the file or comment. Reading cleans the first value of each key and overwrites a TagSet field
 * only when that value is not empty. It keeps the first front cover only when its bytes are a JPEG
 * or PNG of at most maxCoverBytes.
 */
#include "tags/vorbis_fields.h"

#include "tags/tag_text.h"

#include <flacfile.h>
#include <flacpicture.h>
#include <xiphcomment.h>

namespace vlr {

namespace {

using TagLib::String;

using Field = TextField;
// Each key is written in this order and looked up by the same key on reading, so an entry added
// here is both written and read, and vorbisTextFields gives it out as well.
const Field kFields[] = {
    { "TITLE", &TagSet::title },
    { "ARTIST", &TagSet::artist },
    { "ALBUM", &TagSet::album },
    { "ALBUMARTIST", &TagSet::albumArtist },
    { "GENRE", &TagSet::genre },
    { "ISRC", &TagSet::isrc },
    { "BARCODE", &TagSet::catalog },
    { "CATALOGNUMBER", &TagSet::catalogNumber },
    { "MUSICBRAINZ_ALBUMID", &TagSet::mbReleaseId },
    { "MUSICBRAINZ_RELEASEGROUPID", &TagSet::mbReleaseGroupId },
    { "MUSICBRAINZ_TRACKID", &TagSet::mbRecordingId }, // the recording, by long custom
    { "MUSICBRAINZ_RELEASETRACKID", &TagSet::mbTrackId },
    { "MUSICBRAINZ_ALBUMARTISTID", &TagSet::mbAlbumArtistId },
    { "MUSICBRAINZ_DISCID", &TagSet::mbDiscId },
    { "DISCID", &TagSet::freedbId },
};
// An int member of TagSet under its key; it is written only when above 0.
struct Number {
    const char* key;
    int TagSet::*field;
};
// Each is read through parsePair, so "3/12" in TRACKNUMBER yields 3; the 12 goes to a throwaway,
// and TRACKTOTAL is read on its own.
const Number kNumbers[] = {
    { "TRACKNUMBER", &TagSet::trackNumber },
    { "TRACKTOTAL", &TagSet::trackTotal },
    { "DISCNUMBER", &TagSet::discNumber },
    { "DISCTOTAL", &TagSet::discTotal },
};

} // namespace

// A span over the static table, valid for the whole program.
std::span<const TextField> vorbisTextFields()
{
    return kFields;
}

namespace {

void fillFields(TagLib::Ogg::XiphComment& comment, const TagSet& t)
{
    // Every field goes first, including keys TagSet has no member for, so the comment ends up
    // holding only what t carries.
    comment.removeAllFields();
    const auto add = [&](const char* key, const std::string& value) {
        // Empty values are skipped, so no key is written with an empty text; addField with false
        // appends rather than replaces.
        if (!value.empty())
            comment.addField(key, String(value, String::UTF8), false);
    };
    for (const Field& f : kFields)
        add(f.key, t.*f.field);
    for (const Number& n : kNumbers)
        if (t.*n.field > 0)
            add(n.key, std::to_string(t.*n.field));
    add("DATE", t.year);
    // Gain and peak are written as a pair whenever the optional holds, e.g. "-6.54 dB" and
    // "0.987654".
    if (t.trackGain) {
        add("REPLAYGAIN_TRACK_GAIN", tagtext::gainText(t.trackGain->gainDb));
        add("REPLAYGAIN_TRACK_PEAK", tagtext::peakText(t.trackGain->peak));
    }
    if (t.albumGain) {
        add("REPLAYGAIN_ALBUM_GAIN", tagtext::gainText(t.albumGain->gainDb));
        add("REPLAYGAIN_ALBUM_PEAK", tagtext::peakText(t.albumGain->peak));
    }
}

// The front cover as a picture block, or null when there is none to write; the caller's container owns it.
TagLib::FLAC::Picture* coverPicture(const TagSet& t, const TagOptions& options)
{
    // Nothing is built when covers are turned off or there are no bytes; the MIME type is taken as
    // t holds it, and sanitised derives it from the bytes.
    if (!options.cover || t.cover.empty())
        return nullptr;
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(t.coverMime);
    picture->setData(TagLib::ByteVector(
        reinterpret_cast<const char*>(t.cover.data()), static_cast<unsigned int>(t.cover.size())));
    return picture;
}

void readFields(TagLib::Ogg::XiphComment& comment, TagSet& t)
{
    const auto& map = comment.fieldListMap();
    // The first value of a key, cleaned; a missing key or an empty value list gives "".
    const auto value = [&](const char* key) -> std::string {
        const auto it = map.find(key);
        return it == map.end() || it->second.isEmpty() ? std::string()
                                                       : tagtext::clean(it->second.front().to8Bit(true));
    };
    for (const Field& f : kFields)
        if (std::string v = value(f.key); !v.empty())
            t.*f.field = std::move(v);
    int ignored = 0;
    for (const Number& n : kNumbers)
        if (std::string v = value(n.key); !v.empty())
            tagtext::parsePair(v, t.*n.field, ignored); // "3/12" in TRACKNUMBER is common too
    // A DATE that date does not accept gives empty and leaves t.year as it was.
    if (std::string v = tagtext::date(value("DATE")); !v.empty())
        t.year = v;
    // readGains gets the same lookup, so the gain keys are cleaned too, and a pair with a missing
    // half is skipped.
    tagtext::readGains(value, t);
}

void readCover(const TagLib::List<TagLib::FLAC::Picture*>& pictures, TagSet& t)
{
    // Pictures of other types are passed over; only the first front cover is looked at.
    for (TagLib::FLAC::Picture* picture : pictures) {
        if (picture->type() != TagLib::FLAC::Picture::FrontCover)
            continue;
        const TagLib::ByteVector bytes = picture->data();
        std::vector<uint8_t> cover(bytes.begin(), bytes.end());
        const std::string mime = tagtext::imageMime(cover);
        if (!mime.empty() && cover.size() <= tagtext::maxCoverBytes) {
            t.cover = std::move(cover);
            t.coverMime = mime;
        }
        // The loop stops after the first front cover even when it was rejected, so a later front
        // cover is never tried.
        break;
    }
}

} // namespace

void fillVorbis(TagLib::FLAC::File& file, const TagSet& t, const TagOptions& options)
{
    // true creates a comment block when the file has none.
    TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
    // Pictures can sit both in the comment and as FLAC picture blocks; both are cleared so the new
    // cover is the only one.
    comment->removeAllPictures();
    file.removePictures();
    fillFields(*comment, t);
    if (TagLib::FLAC::Picture* picture = coverPicture(t, options))
        file.addPicture(picture); // the file owns it from here
}

void fillXiph(TagLib::Ogg::XiphComment& comment, const TagSet& t, const TagOptions& options)
{
    comment.removeAllPictures();
    fillFields(comment, t);
    if (TagLib::FLAC::Picture* picture = coverPicture(t, options))
        comment.addPicture(picture); // the comment owns it from here
}

void readXiph(TagLib::Ogg::XiphComment& comment, TagSet& t)
{
    readFields(comment, t);
    readCover(comment.pictureList(), t);
}

void readVorbis(TagLib::FLAC::File& file, TagSet& t)
{
    // false creates nothing: a FLAC file without comments yields only its cover.
    if (TagLib::Ogg::XiphComment* comment = file.xiphComment(false))
        readFields(*comment, t);
    readCover(file.pictureList(), t);
}

} // namespace vlr

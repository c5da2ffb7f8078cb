/*
 * Writes a TagSet into an APEv2 tag and reads one back. The shared Vorbis text fields are mapped
 * onto APE item names, alongside year, track and disc pairs, ReplayGain values and a front cover.
 * fillApe first removes every item, so the tag afterwards holds only what the TagSet carries.
 * readApe overwrites a text field or the year only when the tag gives it a non-empty value,
 * leaving the caller's value otherwise.
 */
#include "tags/ape_fields.h"

#include "tags/tag_text.h"
#include "tags/vorbis_fields.h"

#include <apeitem.h>
#include <apetag.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace vlr {

namespace {

using TagLib::String;

constexpr const char* kCoverKey = "Cover Art (Front)";

// APEv2 names where they differ from the Vorbis comment's; the rest keep the Vorbis names.
const char* apeKey(const char* vorbisKey)
{
    static const struct {
        const char* vorbis;
        const char* ape;
    } kRenamed[] = { { "TITLE", "Title" }, { "ARTIST", "Artist" }, { "ALBUM", "Album" },
        { "ALBUMARTIST", "Album Artist" }, { "GENRE", "Genre" } };
    // The match is exact and case-sensitive: "ARTIST" becomes "Artist", while a key not in the
    // table, such as "YEAR", passes through unchanged.
    for (const auto& r : kRenamed)
        if (std::strcmp(r.vorbis, vorbisKey) == 0)
            return r.ape;
    return vorbisKey;
}

} // namespace

void fillApe(TagLib::APE::Tag& tag, const TagSet& t, const TagOptions& options)
{
    const TagLib::APE::ItemListMap items = tag.itemListMap(); // a copy: removing changes the map
    for (const auto& item : items)
        tag.removeItem(item.first);
    // Empty values are skipped, so an unset field leaves no item; the final true replaces any
    // value already stored under that key.
    const auto add = [&](const char* key, const std::string& value) {
        if (!value.empty())
            tag.addValue(key, String(value, String::UTF8), true);
    };
    for (const TextField& f : vorbisTextFields())
        add(apeKey(f.key), t.*f.field);
    add("Year", t.year);
    if (t.trackNumber > 0)
        add("Track", tagtext::pairText(t.trackNumber, t.trackTotal));
    if (t.discNumber > 0)
        add("Disc", tagtext::pairText(t.discNumber, t.discTotal));
    if (t.trackGain) {
        add("REPLAYGAIN_TRACK_GAIN", tagtext::gainText(t.trackGain->gainDb));
        add("REPLAYGAIN_TRACK_PEAK", tagtext::peakText(t.trackGain->peak));
    }
    if (t.albumGain) {
        add("REPLAYGAIN_ALBUM_GAIN", tagtext::gainText(t.albumGain->gainDb));
        add("REPLAYGAIN_ALBUM_PEAK", tagtext::peakText(t.albumGain->peak));
    }
    if (options.cover && !t.cover.empty()) {
        // A file name, a zero byte, then the image: the name only hints at the kind.
        TagLib::ByteVector data(t.coverMime == "image/png" ? "cover.png" : "cover.jpg");
        data.append('\0');
        data.append(TagLib::ByteVector(
            reinterpret_cast<const char*>(t.cover.data()), static_cast<unsigned int>(t.cover.size())));
        tag.setData(kCoverKey, data);
    }
}

void readApe(const TagLib::APE::Tag& tag, TagSet& t)
{
    // Keys are looked up in upper case, so "Title" written by fillApe is found whatever case
    // another writer used.
    const TagLib::APE::ItemListMap& map = tag.itemListMap(); // keyed by the names in upper case
    const auto item = [&](const char* key) -> const TagLib::APE::Item* {
        const auto it = map.find(String(key).upper());
        return it == map.end() ? nullptr : &it->second;
    };
    const auto value = [&](const char* key) -> std::string {
        const TagLib::APE::Item* i = item(key);
        // Only text items count: a missing key, a binary item or one without values reads as an
        // empty string, and only the first value is used.
        return !i || i->type() != TagLib::APE::Item::Text || i->values().isEmpty()
            ? std::string()
            : tagtext::clean(i->values().front().to8Bit(true));
    };
    for (const TextField& f : vorbisTextFields())
        if (std::string v = value(apeKey(f.key)); !v.empty())
            t.*f.field = std::move(v);
    if (std::string v = tagtext::date(value("Year")); !v.empty())
        t.year = v;
    tagtext::parsePair(value("Track"), t.trackNumber, t.trackTotal);
    tagtext::parsePair(value("Disc"), t.discNumber, t.discTotal);
    tagtext::readGains(value, t);
    if (const TagLib::APE::Item* cover = item(kCoverKey);
        cover && cover->type() == TagLib::APE::Item::Binary) {
        const TagLib::ByteVector data = cover->binaryData();
        // The image starts after the first zero byte; an item with no zero byte holds no usable
        // image and is ignored.
        const auto zero = std::find(data.begin(), data.end(), '\0');
        if (zero != data.end()) {
            std::vector<uint8_t> image(zero + 1, data.end());
            const std::string mime = tagtext::imageMime(image);
            // The image is kept only when imageMime recognises it and it is no larger than
            // maxCoverBytes; its MIME comes from the bytes, not from the stored file name.
            if (!mime.empty() && image.size() <= tagtext::maxCoverBytes) {
                t.cover = std::move(image);
                t.coverMime = mime;
            }
        }
    }
}

} // namespace vlr

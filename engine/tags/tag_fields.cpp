/*
 * Gives the flat C exports access to a TagSet by field name through three tables of member
 * pointers: texts, numbers and ReplayGain halves. setTagField and tagField search the same tables
 * in the same order, so each name that can be set can be read back as text, and an unknown name
 * fails in both. Names are compared exactly, so only the lower-case forms in the tables match.
 */
#include "tags/tag_fields.h"

#include "tags/tag_text.h"
#include "vlr_dll.h"

namespace vlr {

namespace {

struct TextField {
    const char* name;
    std::string TagSet::*field;
};
const TextField kTexts[] = {
    { "title", &TagSet::title },
    { "artist", &TagSet::artist },
    { "album", &TagSet::album },
    { "albumartist", &TagSet::albumArtist },
    { "year", &TagSet::year },
    { "genre", &TagSet::genre },
    { "isrc", &TagSet::isrc },
    { "catalog", &TagSet::catalog },
    { "catalognumber", &TagSet::catalogNumber },
    { "musicbrainz_albumid", &TagSet::mbReleaseId },
    { "musicbrainz_releasegroupid", &TagSet::mbReleaseGroupId },
    { "musicbrainz_recordingid", &TagSet::mbRecordingId },
    { "musicbrainz_trackid", &TagSet::mbTrackId },
    { "musicbrainz_albumartistid", &TagSet::mbAlbumArtistId },
    { "musicbrainz_discid", &TagSet::mbDiscId },
    { "freedb_id", &TagSet::freedbId },
};
struct NumberField {
    const char* name;
    int TagSet::*field;
};
const NumberField kNumbers[] = {
    { "track", &TagSet::trackNumber },
    { "tracktotal", &TagSet::trackTotal },
    { "disc", &TagSet::discNumber },
    { "disctotal", &TagSet::discTotal },
};
struct GainField {
    const char* name;
    std::optional<ReplayGain> TagSet::*field;
    bool peak;
};
// Two names point at each optional pair; the peak flag picks which half a name sets or reads.
const GainField kGains[] = {
    { "replaygain_track_gain", &TagSet::trackGain, false },
    { "replaygain_track_peak", &TagSet::trackGain, true },
    { "replaygain_album_gain", &TagSet::albumGain, false },
    { "replaygain_album_peak", &TagSet::albumGain, true },
};

} // namespace

bool setTagField(TagSet& t, std::string_view name, std::string_view value)
{
    for (const TextField& f : kTexts)
        if (name == f.name) {
            // Text is stored as given and is not cleaned here; an empty value clears the field.
            t.*f.field = std::string(value);
            return true;
        }
    for (const NumberField& f : kNumbers)
        if (name == f.name) {
            int number = 0, ignored = 0;
            // parsePair reads only the number before any slash, so "3/12" sets 3. Values outside
            // 1..999 read as 0.
            tagtext::parsePair(value, number, ignored);
            // A non-empty value that reads as 0, such as "abc", "0" or "1000", is refused and the
            // field keeps its old value. An empty value clears it to 0.
            if (number == 0 && !value.empty())
                return false;
            t.*f.field = number;
            return true;
        }
    for (const GainField& f : kGains)
        if (name == f.name) {
            std::optional<ReplayGain>& gain = t.*f.field;
            if (value.empty()) {
                gain.reset(); // gain and peak go together
                return true;
            }
            const std::optional<double> number = tagtext::parseNumber(value);
            if (!number)
                return false;
            // Setting one half of an absent pair creates the pair with the other half 0. Setting
            // only the track gain to "-6.54 dB" gives gain -6.54 with peak 0.
            if (!gain)
                gain = ReplayGain {};
            (f.peak ? gain->peak : gain->gainDb) = *number;
            return true;
        }
    return false;
}

std::optional<std::string> tagField(const TagSet& t, std::string_view name)
{
    for (const TextField& f : kTexts)
        if (name == f.name)
            return t.*f.field;
    for (const NumberField& f : kNumbers)
        if (name == f.name)
            return t.*f.field > 0 ? std::to_string(t.*f.field) : std::string();
    for (const GainField& f : kGains)
        if (name == f.name) {
            const std::optional<ReplayGain>& gain = t.*f.field;
            if (!gain)
                return std::string();
            // Gain is shown with two decimals plus " dB" and peak with six, e.g. "-6.54 dB" and
            // "0.980000".
            return f.peak ? tagtext::peakText(gain->peak) : tagtext::gainText(gain->gainDb);
        }
    return std::nullopt;
}

TagOptions tagOptionsFromFlags(uint32_t flags)
{
    TagOptions options;
    // Each flag is independent: without VLR_TAG_ID3V24 the tag is ID3v2.3, and the cover is
    // written unless VLR_TAG_NO_COVER is set.
    options.id3Version = flags & VLR_TAG_ID3V24 ? Id3Version::V24 : Id3Version::V23;
    options.id3v1 = (flags & VLR_TAG_ID3V1) != 0;
    options.cover = (flags & VLR_TAG_NO_COVER) == 0;
    return options;
}

} // namespace vlr

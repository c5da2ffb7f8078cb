// A TagSet as Vorbis comments and a front-cover picture (FLAC and Ogg files), and back.
#pragma once

#include "tags/tag_set.h"

#include <span>
#include <string>

namespace TagLib::FLAC {
class File;
}
namespace TagLib::Ogg {
class XiphComment;
}

namespace vlr {

// A text field of a TagSet under its Vorbis comment name (TITLE, ALBUMARTIST, ISRC, MUSICBRAINZ_...).
struct TextField {
    const char* key;
    std::string TagSet::*field;
};
// Every text field but the date, in the order they are written.
std::span<const TextField> vorbisTextFields();

// Replaces the file's comments and pictures by the fields of `tags` (already sanitised).
void fillVorbis(TagLib::FLAC::File& file, const TagSet& tags, const TagOptions& options);
void readVorbis(TagLib::FLAC::File& file, TagSet& tags);

// The same fields in an Ogg file's comment (Opus, Vorbis), the cover as its METADATA_BLOCK_PICTURE.
void fillXiph(TagLib::Ogg::XiphComment& comment, const TagSet& tags, const TagOptions& options);
void readXiph(TagLib::Ogg::XiphComment& comment, TagSet& tags);

} // namespace vlr

#include "tags/tag_writer.h"

#include "common/output_file.h"

#include "tags/ape_fields.h"
#include "tags/id3_frames.h"
#include "tags/tag_stream.h"
#include "tags/tag_text.h"
#include "tags/vorbis_fields.h"

#include <algorithm>
#include <flacfile.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mpegfile.h>
#include <mutex>
#include <opusfile.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>

namespace vlr {

namespace {

using TagLib::String;

enum class Format { Unknown, Mp3, Wav, Flac, Opus, Vorbis, WavPack };

Format formatOf(const std::filesystem::path& file)
{
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".mp3" ? Format::Mp3
        : ext == ".wav"  ? Format::Wav
        : ext == ".flac" ? Format::Flac
        : ext == ".opus" ? Format::Opus
        : ext == ".ogg"  ? Format::Vorbis
        : ext == ".wv"   ? Format::WavPack
                         : Format::Unknown;
}

// RIFF INFO declares no text encoding and most readers take it for Latin-1 (the id3 chunk carries the
// full text). So: Latin-1 when the text fits, UTF-8 otherwise; reading takes valid UTF-8 as UTF-8 (Latin-1
// text with accents is practically never valid UTF-8) and anything else as Latin-1.
class InfoText : public TagLib::RIFF::Info::StringHandler {
public:
    String parse(const TagLib::ByteVector& data) const override
    {
        std::string raw(data.data(), data.size());
        raw.resize(std::min(raw.find('\0'), raw.size()));
        const std::string utf8 = tagtext::clean(raw);
        if (utf8.find("\xEF\xBF\xBD") == std::string::npos || raw.find("\xEF\xBF\xBD") != std::string::npos)
            return String(utf8, String::UTF8);
        return String(tagtext::clean(String(raw, String::Latin1).to8Bit(true)), String::UTF8);
    }
    TagLib::ByteVector render(const String& s) const override
    {
        return s.data(s.isLatin1() ? String::Latin1 : String::UTF8);
    }
};

void useInfoText()
{
    static InfoText handler;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::RIFF::Info::Tag::setStringHandler(&handler); });
}

// INFO ids for WAV: title, artist, album, track, date, genre.
void fillInfo(TagLib::RIFF::Info::Tag& info, const TagSet& t)
{
    for (const auto& [id, value] : info.fieldListMap())
        info.removeField(id);
    const auto set = [&](const char* id, const std::string& value) {
        if (!value.empty())
            info.setFieldText(id, String(value, String::UTF8));
    };
    set("INAM", t.title);
    set("IART", t.artist);
    set("IPRD", t.album);
    set("ITRK", t.trackNumber > 0 ? std::to_string(t.trackNumber) : std::string());
    set("ICRD", t.year);
    set("IGNR", t.genre);
}

void readInfo(const TagLib::RIFF::Info::Tag& info, TagSet& t)
{
    const auto get = [&](const char* id, std::string& field) {
        if (field.empty())
            field = tagtext::clean(info.fieldText(id).to8Bit(true));
    };
    get("INAM", t.title);
    get("IART", t.artist);
    get("IPRD", t.album);
    get("IGNR", t.genre);
    if (t.year.empty())
        t.year = tagtext::date(info.fieldText("ICRD").to8Bit(true));
    if (t.trackNumber == 0) {
        int ignored = 0;
        tagtext::parsePair(info.fieldText("ITRK").to8Bit(true), t.trackNumber, ignored);
    }
}

TagLib::ID3v2::Version id3Version(const TagOptions& options)
{
    return options.id3Version == Id3Version::V24 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3;
}

bool writeMp3(TagLib::IOStream& stream, const TagSet& t, const TagOptions& options)
{
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid() || file.firstFrameOffset() < 0) // no MPEG audio: never tag a file that is not one
        return false;
    fillId3(*file.ID3v2Tag(true), t, options);
    int kinds = TagLib::MPEG::File::ID3v2;
    if (options.id3v1) {
        TagLib::ID3v1::Tag* v1 = file.ID3v1Tag(true);
        TagLib::Tag::duplicate(file.ID3v2Tag(), v1, true);
        kinds |= TagLib::MPEG::File::ID3v1;
    }
    return file.save(kinds, TagLib::File::StripOthers, id3Version(options), TagLib::File::DoNotDuplicate);
}

// TagLib's WAV file with a look at its chunk list, which it keeps to itself.
class WavFile : public TagLib::RIFF::WAV::File {
public:
    explicit WavFile(TagLib::IOStream* stream)
        : TagLib::RIFF::WAV::File(stream, false)
    { }

    // A RIFF WAVE that has a format and a data chunk; anything else is not taken for a WAV.
    bool isWave() { return isValid() && chunk("fmt ") >= 0 && chunk("data") >= 0; }

    // TagLib names the ID3 chunk "ID3 "; the lower-case "id3 " is what most other writers and readers use.
    bool renameId3Chunk()
    {
        const int i = chunk("ID3 ");
        if (i < 0)
            return true;
        seek(chunkOffset(static_cast<unsigned int>(i)) - 8);
        if (readBlock(4) != "ID3 ")
            return false;
        seek(-4, Current);
        writeBlock("id3 ");
        return true;
    }

private:
    int chunk(const char* name) const
    {
        for (unsigned int i = 0; i < chunkCount(); ++i)
            if (chunkName(i) == name)
                return static_cast<int>(i);
        return -1;
    }
};

bool writeWav(TagLib::IOStream& stream, const TagSet& t, const TagOptions& options)
{
    useInfoText();
    WavFile file(&stream);
    if (!file.isWave())
        return false;
    fillId3(*file.ID3v2Tag(), t, options);
    fillInfo(*file.InfoTag(), t);
    return file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers, id3Version(options))
        && file.renameId3Chunk();
}

bool writeFlac(TagLib::IOStream& stream, const TagSet& t, const TagOptions& options)
{
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid())
        return false;
    fillVorbis(file, t, options);
    return file.save();
}

// Ogg Opus or Ogg Vorbis: the comment packet rewritten, the audio pages renumbered by TagLib.
template<class OggFile> bool writeOgg(TagLib::IOStream& stream, const TagSet& t, const TagOptions& options)
{
    OggFile file(&stream, false);
    if (!file.isValid() || !file.tag())
        return false;
    fillXiph(*file.tag(), t, options);
    return file.save();
}

// TagLib takes any file for WavPack that has no tag it cannot read: only one whose first block tells its
// sample rate is.
bool isWavPack(TagLib::WavPack::File& file)
{
    return file.isValid() && file.audioProperties() && file.audioProperties()->sampleRate() > 0;
}

// WavPack: an APEv2 tag at the end, the only tag kept (an ID3v1 one is dropped).
bool writeWavPack(TagLib::IOStream& stream, const TagSet& t, const TagOptions& options)
{
    TagLib::WavPack::File file(&stream, true);
    if (!isWavPack(file))
        return false;
    fillApe(*file.APETag(true), t, options);
    file.strip(TagLib::WavPack::File::ID3v1);
    return file.save();
}

const char* formatName(Format format)
{
    switch (format) {
    case Format::Mp3:
        return "MP3";
    case Format::Wav:
        return "WAV";
    case Format::Flac:
        return "FLAC";
    case Format::Opus:
        return "Opus";
    case Format::Vorbis:
        return "Ogg Vorbis";
    case Format::WavPack:
        return "WavPack";
    case Format::Unknown:
        break;
    }
    return "audio";
}

// TagLib saves in place, moving the audio when a tag grows: only ever done on a file under its partial
// name, whose failure takes nothing else with it. Errors name `shown`, the file the caller asked for.
bool tagInPlace(const std::filesystem::path& file, const std::filesystem::path& shown, Format format,
    const TagSet& tags, const TagOptions& options, std::string& error)
{
    std::unique_ptr<DescriptorStream> stream = openTagStream(file, true, error);
    if (!stream)
        return false;
    const TagSet clean = tagtext::sanitised(tags);
    const bool ok = format == Format::Mp3 ? writeMp3(*stream, clean, options)
        : format == Format::Wav           ? writeWav(*stream, clean, options)
        : format == Format::Opus          ? writeOgg<TagLib::Ogg::Opus::File>(*stream, clean, options)
        : format == Format::Vorbis        ? writeOgg<TagLib::Ogg::Vorbis::File>(*stream, clean, options)
        : format == Format::WavPack       ? writeWavPack(*stream, clean, options)
                                          : writeFlac(*stream, clean, options);
    std::string failure;
    if (!stream->finish(failure)) {
        error = shown.string() + ": " + failure;
        return false;
    }
    if (!ok)
        error = shown.string() + ": not a readable " + formatName(format)
            + " file, or its tags could not be written";
    return ok;
}

// The file's bytes into out, read through the stream that checked it (a regular file, no link).
bool copyInto(DescriptorStream& source, OutputFile& out)
{
    constexpr unsigned long kChunk = 1 << 20;
    for (;;) {
        const TagLib::ByteVector bytes = source.readBlock(kChunk);
        if (bytes.isEmpty())
            return true;
        if (!out.write(bytes.data(), bytes.size()))
            return false;
    }
}

} // namespace

bool writeTags(
    const std::filesystem::path& path, const TagSet& tags, const TagOptions& options, std::string& error)
{
    const Format format = formatOf(path);
    if (format == Format::Unknown) {
        error = path.string() + ": tags are written into .mp3, .wav, .flac, .opus, .ogg and .wv files only";
        return false;
    }
    if (isPartialName(path)) // a rip's or conversion's file before it takes its name
        return tagInPlace(path, path, format, tags, options, error);
    // Any other file is copied under a partial name, tagged there and renamed over itself, so a save that
    // fails (a full disk) leaves it as it was. Opened for update first: a file we may not change stays so.
    std::unique_ptr<DescriptorStream> source = openTagStream(path, true, error);
    if (!source)
        return false;
    OutputFile copy;
    std::string failure;
    if (!copy.open(path, true) || !copyInto(*source, copy) || !copy.finish()) {
        error = path.string() + ": the tags could not be written: " + copy.reason();
        return false;
    }
    if (!source->finish(failure)) { // the copy read less than the file holds
        error = path.string() + ": " + failure;
        return false;
    }
    source.reset();
    if (!tagInPlace(copy.workingPath(), path, format, tags, options, error))
        return false;
    if (copy.commit())
        return true;
    error = path.string() + ": the tags could not be written: " + copy.reason();
    return false;
}

bool readTags(const std::filesystem::path& path, TagSet& tags, std::string& error)
{
    const Format format = formatOf(path);
    if (format == Format::Unknown) {
        error = path.string() + ": tags are read from .mp3, .wav, .flac, .opus, .ogg and .wv files only";
        return false;
    }
    std::unique_ptr<DescriptorStream> stream = openTagStream(path, false, error);
    if (!stream)
        return false;
    bool valid = false;
    if (format == Format::Mp3) {
        TagLib::MPEG::File file(stream.get(), TagLib::ID3v2::FrameFactory::instance(), false);
        valid = file.isValid() && file.firstFrameOffset() >= 0;
        if (valid && file.hasID3v2Tag())
            readId3(*file.ID3v2Tag(), tags);
        else if (valid && file.hasID3v1Tag()) {
            TagLib::ID3v1::Tag* v1 = file.ID3v1Tag();
            tags.title = tagtext::clean(v1->title().to8Bit(true));
            tags.artist = tagtext::clean(v1->artist().to8Bit(true));
            tags.album = tagtext::clean(v1->album().to8Bit(true));
            tags.genre = tagtext::clean(v1->genre().to8Bit(true));
            tags.year = v1->year() ? std::to_string(v1->year()) : std::string();
            tags.trackNumber = v1->track() <= 999 ? static_cast<int>(v1->track()) : 0;
        }
    } else if (format == Format::Wav) {
        useInfoText();
        WavFile file(stream.get());
        valid = file.isWave();
        if (valid && file.hasID3v2Tag())
            readId3(*file.ID3v2Tag(), tags);
        if (valid && file.hasInfoTag())
            readInfo(*file.InfoTag(), tags);
    } else if (format == Format::Opus) {
        TagLib::Ogg::Opus::File file(stream.get(), false);
        valid = file.isValid() && file.tag();
        if (valid)
            readXiph(*file.tag(), tags);
    } else if (format == Format::Vorbis) {
        TagLib::Ogg::Vorbis::File file(stream.get(), false);
        valid = file.isValid() && file.tag();
        if (valid)
            readXiph(*file.tag(), tags);
    } else if (format == Format::WavPack) {
        TagLib::WavPack::File file(stream.get(), true);
        valid = isWavPack(file);
        if (valid && file.hasAPETag())
            readApe(*file.APETag(), tags);
    } else {
        TagLib::FLAC::File file(stream.get(), TagLib::ID3v2::FrameFactory::instance(), false);
        valid = file.isValid();
        if (valid)
            readVorbis(file, tags);
    }
    if (!valid)
        error = path.string() + ": not a readable audio file of its kind";
    return valid;
}

bool copyTags(const std::filesystem::path& source, const std::filesystem::path& destination,
    const TagOptions& options, std::string& error)
{
    if (formatOf(source) == Format::Unknown)
        return true; // a source we cannot read tags from carries none
    TagSet tags;
    if (!readTags(source, tags, error))
        return false;
    if (tagtext::sanitised(tags) == TagSet {})
        return true;
    return writeTags(destination, tags, options, error);
}

} // namespace vlr

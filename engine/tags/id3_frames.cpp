/*
 * Moves a TagSet into an ID3v2 tag and back through TagLib's frame classes. fillId3 first deletes
 * every frame. It then writes standard text frames, TXXX user texts from kUserTexts, the
 * ReplayGain pairs, a UFID for the recording id and an optional front-cover APIC, encoded as UTF-8
 * for ID3v2.4 and UTF-16 otherwise. readId3 goes the other way, cleaning every text with
 * tagtext::clean and overwriting only the fields it finds non-empty, so it can be layered over
 * values read before. Both directions use kUserTexts, so each description written is the one read
 * back.
 */
#include "tags/id3_frames.h"

#include "tags/tag_text.h"

#include <attachedpictureframe.h>
#include <id3v2tag.h>
#include <textidentificationframe.h>
#include <uniquefileidentifierframe.h>
#include <vector>

namespace vlr {

namespace {

using TagLib::String;
using namespace TagLib::ID3v2;

// The UFID owner string; readId3 only takes a UFID whose owner matches it exactly.
const char kMusicBrainzOwner[] = "http://musicbrainz.org";

// TXXX descriptions of the ids, as music libraries look for them. The recording id goes into a UFID frame.
struct UserText {
    const char* description;
    std::string TagSet::*field;
};
// These descriptions are compared exactly on reading, unlike the ReplayGain ones, which match in
// any letter case.
const UserText kUserTexts[] = {
    { "MusicBrainz Album Id", &TagSet::mbReleaseId },
    { "MusicBrainz Release Group Id", &TagSet::mbReleaseGroupId },
    { "MusicBrainz Release Track Id", &TagSet::mbTrackId },
    { "MusicBrainz Album Artist Id", &TagSet::mbAlbumArtistId },
    { "MusicBrainz Disc Id", &TagSet::mbDiscId },
    { "BARCODE", &TagSet::catalog },
    { "CATALOGNUMBER", &TagSet::catalogNumber },
    { "DISCID", &TagSet::freedbId },
};

String text(const std::string& utf8)
{
    return String(utf8, String::UTF8);
}

// to8Bit(true) asks for UTF-8 rather than Latin-1, so text round-trips through the UTF-8 TagSet.
std::string utf8(const String& s)
{
    return s.to8Bit(true);
}

} // namespace

void fillId3(Tag& tag, const TagSet& t, const TagOptions& options)
{
    // Plain pointers: a copied TagLib list shares its owner's data and would delete the frames again.
    const std::vector<Frame*> old(tag.frameList().begin(), tag.frameList().end());
    // removeFrame with true deletes each frame, so the pointers are gathered first instead of
    // walking the list while it shrinks.
    for (Frame* frame : old)
        tag.removeFrame(frame, true);
    // ID3v2.3 has no UTF-8; TagLib would turn it into UTF-16 anyway, say so from the start.
    const String::Type encoding = options.id3Version == Id3Version::V24 ? String::UTF8 : String::UTF16;
    // An empty value adds no frame, so an unknown field leaves no empty frame behind.
    const auto addText = [&](const char* id, const std::string& value) {
        if (value.empty())
            return;
        auto* frame = new TextIdentificationFrame(id, encoding);
        frame->setText(text(value));
        tag.addFrame(frame);
    };
    const auto addUser = [&](const char* description, const std::string& value) {
        if (!value.empty())
            tag.addFrame(
                new UserTextIdentificationFrame(description, TagLib::StringList(text(value)), encoding));
    };
    addText("TIT2", t.title);
    addText("TPE1", t.artist);
    addText("TALB", t.album);
    addText("TPE2", t.albumArtist);
    // Track 3 of 12 is written as "3/12", and track 3 without a total as "3". Track 0 gives "" and
    // so no TRCK at all.
    addText("TRCK", tagtext::pairText(t.trackNumber, t.trackTotal));
    addText("TPOS", tagtext::pairText(t.discNumber, t.discTotal));
    addText("TDRC", t.year); // TagLib writes TYER (and TDAT) in its place for ID3v2.3
    addText("TCON", t.genre);
    addText("TSRC", t.isrc);
    for (const UserText& u : kUserTexts)
        addUser(u.description, t.*u.field);
    // The identifier is the recording id's bytes.
    if (!t.mbRecordingId.empty())
        tag.addFrame(
            new UniqueFileIdentifierFrame(kMusicBrainzOwner, TagLib::ByteVector(t.mbRecordingId.c_str())));
    // Gain and peak are written together, as the TagSet holds them only as a pair.
    if (t.trackGain) {
        addUser("REPLAYGAIN_TRACK_GAIN", tagtext::gainText(t.trackGain->gainDb));
        addUser("REPLAYGAIN_TRACK_PEAK", tagtext::peakText(t.trackGain->peak));
    }
    if (t.albumGain) {
        addUser("REPLAYGAIN_ALBUM_GAIN", tagtext::gainText(t.albumGain->gainDb));
        addUser("REPLAYGAIN_ALBUM_PEAK", tagtext::peakText(t.albumGain->peak));
    }
    if (options.cover && !t.cover.empty()) {
        auto* picture = new AttachedPictureFrame;
        picture->setTextEncoding(encoding);
        picture->setType(AttachedPictureFrame::FrontCover);
        picture->setMimeType(t.coverMime);
        picture->setPicture(TagLib::ByteVector(
            reinterpret_cast<const char*>(t.cover.data()), static_cast<unsigned int>(t.cover.size())));
        tag.addFrame(picture);
    }
}

void readId3(const Tag& tag, TagSet& t)
{
    // Only the first frame with an id counts; a tag with two TIT2 frames gives the first.
    const auto first = [&](const char* id) -> std::string {
        const FrameList& frames = tag.frameList(id);
        return frames.isEmpty() ? std::string() : tagtext::clean(utf8(frames.front()->toString()));
    };
    // An empty result leaves the field alone, so a missing frame does not erase a value an earlier
    // reader set.
    const auto set = [](std::string& field, std::string value) {
        if (!value.empty())
            field = std::move(value);
    };
    set(t.title, first("TIT2"));
    set(t.artist, first("TPE1"));
    set(t.album, first("TALB"));
    set(t.albumArtist, first("TPE2"));
    set(t.year, tagtext::date(first("TDRC"))); // TagLib reads TYER as TDRC
    set(t.genre, tag.genre().isEmpty() ? std::string() : tagtext::clean(utf8(tag.genre())));
    set(t.isrc, first("TSRC"));
    // TRCK "3/12" sets track 3 of 12. An unreadable text gives 0, which counts as unknown.
    const std::string track = first("TRCK"), disc = first("TPOS");
    if (!track.empty())
        tagtext::parsePair(track, t.trackNumber, t.trackTotal);
    if (!disc.empty())
        tagtext::parsePair(disc, t.discNumber, t.discTotal);

    // Indexed like kGainNames: track gain, track peak, album gain, album peak.
    std::optional<double> gains[4];
    for (Frame* frame : tag.frameList("TXXX")) {
        auto* user = dynamic_cast<UserTextIdentificationFrame*>(frame);
        // The value is taken from the second entry of the field list, after the description;
        // frames without a value are skipped.
        if (!user || user->fieldList().size() < 2)
            continue;
        const std::string description = utf8(user->description());
        const std::string value = tagtext::clean(utf8(user->fieldList()[1]));
        for (const UserText& u : kUserTexts)
            if (description == u.description)
                set(t.*u.field, value);
        static const char* const kGainNames[] = { "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK",
            "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK" };
        // ReplayGain descriptions match in any letter case, so "replaygain_track_gain" counts too.
        for (int i = 0; i < 4; ++i)
            if (String(description).upper() == kGainNames[i])
                gains[i] = tagtext::parseNumber(value);
    }
    // A gain without its peak, or a peak without its gain, is dropped, since ReplayGain keeps
    // both.
    if (gains[0] && gains[1])
        t.trackGain = ReplayGain { *gains[0], *gains[1] };
    if (gains[2] && gains[3])
        t.albumGain = ReplayGain { *gains[2], *gains[3] };

    for (Frame* frame : tag.frameList("UFID")) {
        auto* id = dynamic_cast<UniqueFileIdentifierFrame*>(frame);
        // The identifier is cleaned and cut to 64 bytes, the limit sanitisation uses for ids.
        if (id && id->owner() == kMusicBrainzOwner)
            set(t.mbRecordingId,
                tagtext::clean(std::string(id->identifier().data(), id->identifier().size()), 64));
    }
    for (Frame* frame : tag.frameList("APIC")) {
        auto* picture = dynamic_cast<AttachedPictureFrame*>(frame);
        if (!picture || picture->type() != AttachedPictureFrame::FrontCover)
            continue;
        const TagLib::ByteVector bytes = picture->picture();
        std::vector<uint8_t> cover(bytes.begin(), bytes.end());
        const std::string mime = tagtext::imageMime(cover);
        // The mime comes from the image bytes, not from the frame's mime field. A picture that is
        // not JPEG or PNG, or is too large, is not taken, and the loop stops at the first front
        // cover either way.
        if (!mime.empty() && cover.size() <= tagtext::maxCoverBytes) {
            t.cover = std::move(cover);
            t.coverMime = mime;
        }
        break;
    }
}

} // namespace vlr

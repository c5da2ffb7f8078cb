// The disc-text functions of the component.
#include "tavik_text.h"

#include "disc_source.h"
#include "drive_map.h"

#include <exception>
#include <new>

// Bundles the text read from a disc with its layout. The strings TVK_GetDiscText returns point
// into this object, so they stay valid only until TVK_FreeDiscText deletes it.
struct TVK_DISCTEXT {
    tavik::DiscText text;
    tavik::DiscLayout layout;
};

namespace {

// Finds the first entry of tavik::currentDrives whose letter matches. It opens that entry as an
// image file or as a device, according to its image flag, and copies its text and layout into a
// new object that the caller frees with TVK_FreeDiscText. Returns null when no drive matches, when
// the open fails, or when a standard exception is thrown.
TVK_DISCTEXT* readDiscText(int32_t letter, bool pregaps)
{
    try {
        for (const auto& drive : tavik::currentDrives()) {
            // The 32-bit argument is narrowed to char before the comparison.
            if (drive.letter != static_cast<char>(letter))
                continue;
            tavik::OpenError error;
            auto source
                = drive.image ? tavik::openImage(drive.path, error) : tavik::openDevice(drive.path, error);
            // A failed open ends the search at once instead of trying any later drive with the
            // same letter.
            if (!source)
                return nullptr;
            // The pregap search runs before layout() is copied, so anything it records in the
            // layout is part of the copy.
            if (pregaps)
                source->searchPregaps();
            return new TVK_DISCTEXT { source->text(), source->layout() };
        }
    } catch (const std::exception&) {
        // Out of memory and the like: no text.
    }
    return nullptr;
}

} // namespace

extern "C" TAVIK_API TVK_DISCTEXT* TVKCALL TVK_ReadDiscText(int32_t letter)
{
    return readDiscText(letter, false);
}

extern "C" TAVIK_API TVK_DISCTEXT* TVKCALL TVK_ReadDiscTextAndPregaps(int32_t letter)
{
    return readDiscText(letter, true);
}

extern "C" TAVIK_API const char* TVKCALL TVK_GetDiscText(
    const TVK_DISCTEXT* text, int32_t track, int32_t field)
{
    // A null handle or a track outside 0..99 yields an empty string rather than null, so every
    // path returns a printable string.
    if (!text || track < 0 || track > 99)
        return "";
    const tavik::DiscText& t = text->text;
    // Track 0 stands for the whole disc. Only it has catalog, genre, date, comment and disc id
    // fields.
    if (track == 0) {
        switch (field) {
        case TVK_TEXT_TITLE:
            return t.disc.title.c_str();
        case TVK_TEXT_PERFORMER:
            return t.disc.performer.c_str();
        case TVK_TEXT_SONGWRITER:
            return t.disc.songwriter.c_str();
        case TVK_TEXT_CATALOG:
            return t.catalog.c_str();
        case TVK_TEXT_GENRE:
            return t.genre.c_str();
        case TVK_TEXT_DATE:
            return t.date.c_str();
        case TVK_TEXT_COMMENT:
            return t.comment.c_str();
        case TVK_TEXT_DISCID:
            return t.discId.c_str();
        default:
            return "";
        }
    }
    // Tracks are looked up by number in the text's map. A number with no entry, or a field that
    // tracks lack, gives an empty string.
    const auto it = t.tracks.find(track);
    if (it == t.tracks.end())
        return "";
    switch (field) {
    case TVK_TEXT_TITLE:
        return it->second.title.c_str();
    case TVK_TEXT_PERFORMER:
        return it->second.performer.c_str();
    case TVK_TEXT_SONGWRITER:
        return it->second.songwriter.c_str();
    case TVK_TEXT_ISRC:
        return it->second.isrc.c_str();
    default:
        return "";
    }
}

extern "C" TAVIK_API void TVKCALL TVK_FreeDiscText(TVK_DISCTEXT* text)
{
    // Deleting null does nothing, so passing the null from a failed read is harmless.
    delete text;
}

namespace {

// Searches the layout's track list in order for the entry with this number. Returns null when the
// handle is null or no track has that number.
const tavik::TocTrack* findTrack(const TVK_DISCTEXT* text, int32_t track)
{
    if (!text)
        return nullptr;
    for (const auto& t : text->layout.tracks)
        if (t.number == track)
            return &t;
    return nullptr;
}

} // namespace

extern "C" TAVIK_API int32_t TVKCALL TVK_GetTrackPregap(
    const TVK_DISCTEXT* text, int32_t track, uint32_t* index0)
{
    const tavik::TocTrack* t = findTrack(text, track);
    // Reports a pregap only when index 0 is known and lies before the track's start. For example,
    // index0 150 with lba 182 writes 150 and returns 1, while index0 equal to lba returns 0 and
    // leaves *index0 untouched.
    if (!t || !t->index0 || *t->index0 >= t->lba || !index0)
        return 0;
    *index0 = *t->index0;
    return 1;
}

extern "C" TAVIK_API int32_t TVKCALL TVK_GetTrackFlags(
    const TVK_DISCTEXT* text, int32_t track, uint32_t* flags)
{
    const tavik::TocTrack* t = findTrack(text, track);
    // Returns 0 and leaves *flags untouched when the track, its control value or the out pointer
    // is missing. Otherwise it copies the control value and returns 1.
    if (!t || !t->control || !flags)
        return 0;
    *flags = *t->control;
    return 1;
}

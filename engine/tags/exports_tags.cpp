// Exports: tags of finished MP3, WAV and FLAC files.
#include "vlr_dll.h"

#include "frame/export_guard.h"
#include "tags/tag_fields.h"
#include "tags/tag_text.h"
#include "tags/tag_writer.h"

#include <cstdio>
#include <memory>

// The handle the C exports hand out. It pairs the tag set with storage for Get's answer, so the
// returned pointer stays valid until the next Get on the same handle or its free.
struct VLR_TAGS {
    vlr::TagSet set;
    std::string text; // the last text VLRDLL_Tags_Get handed out
};

namespace {

vlr::TagOptions optionsFrom(uint32_t flags)
{
    return vlr::tagOptionsFromFlags(flags);
}

} // namespace

extern "C" {

VLR_API VLR_TAGS* VLRCALL VLRDLL_Tags_Create(void)
{
    return vlr::guarded<VLR_TAGS*>(nullptr, [] { return new VLR_TAGS; });
}

VLR_API void VLRCALL VLRDLL_Tags_Free(VLR_TAGS* tags)
{
    // Deleting null does nothing, so freeing a null handle is allowed.
    delete tags;
}

VLR_API int32_t VLRCALL VLRDLL_Tags_Set(VLR_TAGS* tags, const char* field, const char* value)
{
    if (!tags || !field)
        return 0;
    // A null value clears the field, the same as an empty one. The result is 1 when the name is
    // known and any number or gain in the value reads.
    return vlr::guarded(0, [&] { return vlr::setTagField(tags->set, field, value ? value : "") ? 1 : 0; });
}

VLR_API const char* VLRCALL VLRDLL_Tags_Get(VLR_TAGS* tags, const char* field)
{
    if (!tags || !field)
        return nullptr;
    return vlr::guarded<const char*>(nullptr, [&]() -> const char* {
        std::optional<std::string> value = vlr::tagField(tags->set, field);
        if (!value)
            return nullptr;
        // The text is kept in the handle so the C string outlives this call; each Get replaces the
        // text of the one before.
        tags->text = std::move(*value);
        return tags->text.c_str();
    });
}

VLR_API int32_t VLRCALL VLRDLL_Tags_SetCover(VLR_TAGS* tags, const uint8_t* bytes, uint32_t size)
{
    // Null bytes are accepted only with size 0, which clears the cover; imageMime of an empty
    // vector gives an empty mime.
    if (!tags || (size && !bytes))
        return 0;
    return vlr::guarded(0, [&] {
        std::vector<uint8_t> cover(bytes, bytes + size);
        const std::string mime = vlr::tagtext::imageMime(cover);
        // A non-empty cover must start as JPEG or PNG and be at most maxCoverBytes; otherwise 0 is
        // returned and the set keeps its old cover.
        if (size && (mime.empty() || size > vlr::tagtext::maxCoverBytes))
            return 0;
        tags->set.cover = std::move(cover);
        tags->set.coverMime = mime;
        return 1;
    });
}

VLR_API const uint8_t* VLRCALL VLRDLL_Tags_GetCover(VLR_TAGS* tags, uint32_t* size)
{
    if (size)
        *size = 0;
    // The pointer refers into the set's cover and stays valid until the cover changes or the
    // handle is freed. *size is 0 whenever null is returned.
    if (!tags || tags->set.cover.empty())
        return nullptr;
    if (size)
        *size = static_cast<uint32_t>(tags->set.cover.size());
    return tags->set.cover.data();
}

VLR_API VLR_TAGS* VLRCALL VLRDLL_Tags_Read(const char* path)
{
    if (!path)
        return nullptr;
    return vlr::guarded<VLR_TAGS*>(nullptr, [&]() -> VLR_TAGS* {
        // The unique_ptr frees the handle when readTags fails. release() hands ownership to the
        // caller, who frees it with VLRDLL_Tags_Free.
        auto tags = std::make_unique<VLR_TAGS>();
        std::string error;
        if (!vlr::readTags(path, tags->set, error)) {
            std::fprintf(stderr, "VLR_DLL: %s\n", error.c_str());
            return nullptr;
        }
        return tags.release();
    });
}

VLR_API int32_t VLRCALL VLRDLL_Tags_Write(const char* path, const VLR_TAGS* tags, uint32_t flags)
{
    if (!path || !tags)
        return 0;
    return vlr::guarded(0, [&] {
        std::string error;
        // The reason goes to stderr; the caller only sees 1 or 0.
        if (vlr::writeTags(path, tags->set, optionsFrom(flags), error))
            return 1;
        std::fprintf(stderr, "VLR_DLL: %s\n", error.c_str());
        return 0;
    });
}

VLR_API int32_t VLRCALL VLRDLL_Tags_Copy(const char* source, const char* destination, uint32_t flags)
{
    if (!source || !destination)
        return 0;
    return vlr::guarded(0, [&] {
        std::string error;
        if (vlr::copyTags(source, destination, optionsFrom(flags), error))
            return 1;
        std::fprintf(stderr, "VLR_DLL: %s\n", error.c_str());
        return 0;
    });
}

} // extern "C"

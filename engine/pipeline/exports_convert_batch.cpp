// Exports: converting many files at once.
#include "frame/export_guard.h"
#include "pipeline/audio_length.h"
#include "pipeline/convert_batch.h"
#include "rip/lame_encoder.h"
#include "tags/tag_fields.h"
#include "vlr_dll.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

// The handle behind the batch exports. request gathers items and settings between Create and Run.
// outcomes holds the last Run's per-item results, which Status and Error read. cancelled is set by
// Cancel from any thread and read by the progress hook.
struct VlrConvertBatch {
    vlr::ConvertBatchRequest request;
    std::vector<vlr::ConvertItemOutcome> outcomes;
    std::atomic<bool> cancelled { false };
};

namespace {

// A value outside the enumerators is reported as failed.
int32_t statusCode(vlr::ItemStatus status)
{
    switch (status) {
    case vlr::ItemStatus::Pending:
        return VLR_TRACK_PENDING;
    case vlr::ItemStatus::Running:
        return VLR_TRACK_RUNNING;
    case vlr::ItemStatus::Done:
        return VLR_TRACK_DONE;
    case vlr::ItemStatus::Failed:
        return VLR_TRACK_FAILED;
    case vlr::ItemStatus::Cancelled:
        return VLR_TRACK_CANCELLED;
    }
    return VLR_TRACK_FAILED;
}

} // namespace

extern "C" {

// None is refused, so every batch writes files. The batch is released to the caller only on
// success and is later freed with Free.
VLR_API VlrConvertBatch* VLRCALL VLRDLL_ConvertBatch_Create(int32_t format)
{
    return vlr::guarded<VlrConvertBatch*>(nullptr, [&]() -> VlrConvertBatch* {
        vlr::OutputFormat chosen;
        if (!vlr::outputFormatFromCode(format, false, chosen))
            return nullptr;
        auto batch = std::make_unique<VlrConvertBatch>();
        batch->request.encode.format = chosen;
        return batch.release();
    });
}

// Items are kept in the order added, and an item's index in the progress hook, Status and Error is
// its place in that order. A null or empty path adds nothing.
VLR_API int32_t VLRCALL VLRDLL_ConvertBatch_Add(
    VlrConvertBatch* batch, const char* source, const char* destination)
{
    return vlr::guarded(0, [&] {
        if (!batch || !source || !*source || !destination || !*destination)
            return 0;
        batch->request.items.push_back({ source, destination });
        return 1;
    });
}

// Sets the quality of the format chosen at Create. It returns 0 for a value out of range, leaving
// the settings unchanged.
VLR_API int32_t VLRCALL VLRDLL_ConvertBatch_SetQuality(VlrConvertBatch* batch, int32_t value)
{
    return vlr::guarded(0, [&] {
        if (!batch)
            return 0;
        return vlr::setQuality(batch->request.encode, value) ? 1 : 0;
    });
}

// Like the other setters, this does nothing for a null batch.
VLR_API void VLRCALL VLRDLL_ConvertBatch_SetJobs(VlrConvertBatch* batch, uint32_t jobs)
{
    if (batch)
        batch->request.jobs = jobs;
}

VLR_API void VLRCALL VLRDLL_ConvertBatch_SetOverwrite(VlrConvertBatch* batch, int32_t overwrite)
{
    if (batch)
        batch->request.overwrite = overwrite != 0;
}

VLR_API void VLRCALL VLRDLL_ConvertBatch_SetTagFlags(VlrConvertBatch* batch, uint32_t flags)
{
    if (batch)
        batch->request.tagOptions = vlr::tagOptionsFromFlags(flags);
}

VLR_API int32_t VLRCALL VLRDLL_ConvertBatch_Run(
    VlrConvertBatch* batch, VlrConvertProgressFn progress, void* context)
{
    return vlr::guarded<int32_t>(VLR_RIP_FAILED, [&]() -> int32_t {
        if (!batch)
            return VLR_RIP_FAILED;
        // The run works on a copy, so the batch keeps its items and settings for another Run, and
        // the progress hook exists only on the copy.
        vlr::ConvertBatchRequest request = batch->request;
        const vlr::OutputFormat format = request.encode.format;
        if (format == vlr::OutputFormat::Mp3Cbr || format == vlr::OutputFormat::Mp3Vbr)
            vlr::LoadLameEncoder(); // its banner, once per process
        // Captures batch, progress and context by value. A Cancel is noticed at the next progress
        // call, and a zero from the caller's callback also stops the run. With no callback, the
        // run goes on.
        request.progress = [=](size_t index, vlr::ItemStatus status, uint32_t percent) {
            if (batch->cancelled)
                return false;
            return !progress
                || progress(context, static_cast<uint32_t>(index), static_cast<uint32_t>(statusCode(status)),
                       percent)
                != 0;
        };
        vlr::ConvertBatch run(std::move(request));
        batch->outcomes = run.run();
        // The result gives priority to cancel, then failure, then done: one failed item among done
        // ones gives VLR_RIP_FAILED.
        const bool cancelled = run.cancelled() || batch->cancelled.exchange(false);
        bool failed = false;
        for (const auto& o : batch->outcomes)
            failed |= o.status == vlr::ItemStatus::Failed;
        return cancelled ? VLR_RIP_CANCELLED : failed ? VLR_RIP_FAILED : VLR_RIP_DONE;
    });
}

VLR_API void VLRCALL VLRDLL_ConvertBatch_Cancel(VlrConvertBatch* batch)
{
    if (batch)
        batch->cancelled = true;
}

// Gives pending for an index past the outcomes, which includes every index before the first Run.
VLR_API int32_t VLRCALL VLRDLL_ConvertBatch_Status(const VlrConvertBatch* batch, uint32_t index)
{
    return batch && index < batch->outcomes.size() ? statusCode(batch->outcomes[index].status)
                                                   : VLR_TRACK_PENDING;
}

// The pointer points into outcomes, so it stays valid only until the next Run or Free.
VLR_API const char* VLRCALL VLRDLL_ConvertBatch_Error(const VlrConvertBatch* batch, uint32_t index)
{
    return batch && index < batch->outcomes.size() ? batch->outcomes[index].error.c_str() : "";
}

// Must not overlap a Run on another thread, because that run's progress hook reads the batch.
VLR_API void VLRCALL VLRDLL_ConvertBatch_Free(VlrConvertBatch* batch)
{
    delete batch;
}

// The preset error is the message used for a null path. why receives at most size - 1 bytes plus a
// terminating zero, so "no file named" with a size of 8 gives "no file". The outputs are optional
// and written only on success.
VLR_API int32_t VLRCALL VLRDLL_AudioFile_Length(
    const char* path, uint64_t* frames, uint32_t* sampleRate, uint32_t* channels, char* why, int32_t size)
{
    return vlr::guarded(0, [&] {
        std::string error = "no file named";
        const auto length = path ? vlr::decodedLength(std::filesystem::path(path), error) : std::nullopt;
        if (!length) {
            if (why && size > 0) {
                const size_t n = std::min(error.size(), static_cast<size_t>(size - 1));
                std::memcpy(why, error.data(), n);
                why[n] = 0;
            }
            return 0;
        }
        if (frames)
            *frames = length->frames;
        if (sampleRate)
            *sampleRate = length->sampleRate;
        if (channels)
            *channels = length->channels;
        return 1;
    });
}

} // extern "C"

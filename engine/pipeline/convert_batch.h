// Converting many audio files at once: N workers, each taking the next file. Sources are whatever libsndfile
// reads (WAV, FLAC, AIFF, Ogg, MP3, ...), decoded to 16-bit; the output is WAV, MP3 or FLAC, with the
// source's tags carried over. A file that fails leaves nothing behind and the others go on.
#pragma once

#include "pipeline/encode_settings.h"
#include "tags/tag_set.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vlr {

struct ConvertItem {
    std::filesystem::path source;
    std::filesystem::path destination;
};

enum class ItemStatus { Pending, Running, Done, Failed, Cancelled };

struct ConvertItemOutcome {
    ItemStatus status = ItemStatus::Pending;
    std::string error;
};

struct ConvertBatchRequest {
    std::vector<ConvertItem> items;
    EncodeSettings encode;
    unsigned jobs = 0; // 0 = the number of cores
    bool overwrite = false;
    bool copyTags = true;
    TagOptions tagOptions;
    // Serialised; index into items, that item's percent; false stops the batch.
    std::function<bool(size_t index, ItemStatus status, uint32_t percent)> progress;
};

class ConvertBatch {
public:
    explicit ConvertBatch(ConvertBatchRequest request);
    // Returns once every worker has ended; one outcome per item, in order.
    std::vector<ConvertItemOutcome> run();
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

private:
    ConvertItemOutcome convert(size_t index);
    bool report(size_t index, ItemStatus status, uint32_t percent);

    ConvertBatchRequest request_;
    std::atomic<bool> cancelled_ { false };
    std::mutex progressMutex_;
};

} // namespace vlr

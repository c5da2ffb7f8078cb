// What the engine-side lookup tests share: a three-track disc image mapped as drive D (disc id
// 0f001d03), a private CDDB store, and a callback that records what it is given.
#pragma once

#include "discgen.h"
#include "loopback_server.h"
#include "ostrel.h"
#include "test_support.h"
#include "vlr_dll.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace lookuptest {

struct Delivery {
    char drive;
    std::vector<std::string> slots; // all 100, as delivered
};

// DiscTitlesCallback has no context: the deliveries go to one process-wide record.
class Deliveries {
public:
    static Deliveries& instance()
    {
        static Deliveries d;
        return d;
    }
    static int32_t VLRCALL callback(char drive, TitleTable* table)
    {
        Delivery d { drive, {} };
        for (const auto& slot : table->Titles)
            d.slots.emplace_back(slot, strnlen(slot, sizeof slot));
        auto& self = instance();
        std::lock_guard guard(self.lock_);
        self.list_.push_back(std::move(d));
        self.arrived_.notify_all();
        return 1;
    }
    void clear()
    {
        std::lock_guard guard(lock_);
        list_.clear();
    }
    std::vector<Delivery> list()
    {
        std::lock_guard guard(lock_);
        return list_;
    }
    bool waitFor(size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        std::unique_lock guard(lock_);
        return arrived_.wait_for(guard, bound, [&] { return list_.size() >= count; });
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Delivery> list_;
};

class DiscAndStore : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        images_ = new testsupport::ScopedTempDir;
        // LBAs 0, 750, 1313, lead-out 2228: freedb offsets 150 900 1463, lead-out 2378.
        cue_ = discgen::writeImage(images_->path().string(), "trio",
            { { discgen::Kind::Audio, 750 }, { discgen::Kind::Audio, 563 }, { discgen::Kind::Audio, 915 } })
                   .cue;
    }
    static void TearDownTestSuite()
    {
        delete images_;
        images_ = nullptr;
    }
    void SetUp() override { Deliveries::instance().clear(); }

    void fileInStore(const std::string& category, const std::string& text)
    {
        std::filesystem::create_directories(store_.path() / category);
        testsupport::writeFile((store_.path() / category / "0f001d03").string(), text);
    }
    std::filesystem::path storeFile(const std::string& category) const
    {
        return store_.path() / category / "0f001d03";
    }
    static void useServer(int port)
    {
        g_GlobalOption.Set_Str(OPT_CDDB_HOST, "127.0.0.1");
        g_GlobalOption.Set_Int(OPT_CDDB_PORT, port);
    }

    static inline testsupport::ScopedTempDir* images_ = nullptr;
    static inline std::string cue_;
    testsupport::ScopedTempDir store_;
    // Set before any lookup starts and restored after all ended: threads read the environment.
    testsupport::ScopedEnv drives_ { "VELLORA_DRIVES", "D=" + cue_ + ";E=/nowhere/no-disc.cue" };
    testsupport::ScopedEnv storeDir_ { "VELLORA_CDDB_DIR", store_.path().string() };
    testsupport::ScopedEnv protocol_ { "VELLORA_CDDB_PROTOCOL", std::nullopt };
};

} // namespace lookuptest

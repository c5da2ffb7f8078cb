// A generated disc mapped as drive D: and a rip request for some of its tracks.
#pragma once

#include "pipeline/disc_rip_job.h"
#include "rip_helpers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pipelinetest {

// Returns pcm as WAV file bytes, written through writeWav into a temp folder that belongs to this
// call.
inline std::vector<uint8_t> wavOf(const std::vector<uint8_t>& pcm)
{
    testsupport::ScopedTempDir tmp;
    riptest::writeWav(tmp.file("x.wav"), pcm);
    return testsupport::readFile(tmp.file("x.wav"));
}

// Records what the reader thread hands over.
class CountingObserver : public vlr::TrackObserver {
public:
    void trackBegins(uint32_t track, uint64_t) override
    {
        std::lock_guard lock(mutex);
        begun.push_back(track);
        // Each callback updates under the mutex and then wakes anyone waiting on changed, so a
        // test can wait for a count with a predicate.
        changed.notify_all();
    }
    void pcm(uint32_t, const uint8_t*, size_t bytes) override
    {
        std::lock_guard lock(mutex);
        ++blocks;
        this->bytes += bytes;
        changed.notify_all();
    }
    void trackEnds(uint32_t track, bool completed) override
    {
        std::lock_guard lock(mutex);
        ended.emplace_back(track, completed);
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> begun;
    std::vector<std::pair<uint32_t, bool>> ended;
    size_t blocks = 0;
    uint64_t bytes = 0;
};

// Each test gets a fresh temp folder with a generated disc image that is mapped as drive D before
// the test body runs.
class PipelineTest : public ::testing::Test {
protected:
    // Tracks of 300, 1, 450 and 900 sectors, then a data track.
    void SetUp() override
    {
        using discgen::Kind;
        disc = discgen::writeImage(dir.file("disc"), "disc",
            { { Kind::Audio, 300 }, { Kind::Audio, 1 }, { Kind::Audio, 450 }, { Kind::Audio, 900 },
                { Kind::Mode1, 100 } });
        // Has to run after writeImage, because the mapping names the image's cue file.
        mapDisc();
    }

    // Builds a rip request on drive D, the letter mapDisc maps. Each track goes to out(track,
    // extension), e.g. track 3 as FLAC becomes dir/t3.flac.
    vlr::DiscRipRequest request(
        vlr::OutputFormat format, unsigned jobs, std::vector<uint32_t> tracks = { 1, 2, 3, 4 })
    {
        vlr::DiscRipRequest r;
        r.drive = 'D';
        r.encode.format = format;
        r.jobs = jobs;
        for (uint32_t t : tracks)
            r.tracks.push_back({ t, out(t, vlr::fileExtension(format)) });
        return r;
    }

    std::string out(uint32_t track, const std::string& extension) const
    {
        return dir.file("t" + std::to_string(track) + extension);
    }

    testsupport::ScopedTempDir dir;
    discgen::Image disc;
    // Starts empty because the cue path is known only in SetUp.
    testsupport::ScopedEnv drives { "VELLORA_DRIVES", std::string() }; // set once the disc exists
    // Overwrites the variable that drives set up, mapping letter D to the image's cue file.
    void mapDisc() { setenv("VELLORA_DRIVES", ("D=" + disc.cue).c_str(), 1); }
};

} // namespace pipelinetest

// rip: what a run on several workers shows. A terminal gets one line redrawn in place (overall progress and
// the files being written); a plain stream gets a line per file at every tenth.
#pragma once

#include "vlr_dll.h"

#include <cstdio>
#include <map>
#include <string>

namespace cli {

class RipDisplay {
public:
    explicit RipDisplay(std::FILE* out = stderr);
    void name(uint32_t track, std::string label) { labels_[track] = std::move(label); }
    // From the engine's serialised progress calls.
    void update(const VlrDiscRipProgress& progress);
    // The outcome line of a track, after the run.
    void finish(uint32_t track, const char* outcome);

private:
    void endLine();

    std::FILE* out_;
    bool terminal_;
    bool open_ = false;
    std::map<uint32_t, std::string> labels_;
    std::map<uint32_t, int> shownTenth_;
    int shownOverall_ = -1;
};

// The engine's progress callback: context is the RipDisplay; 0 once Ctrl-C was pressed.
int32_t VLRCALL ripProgress(void* display, const VlrDiscRipProgress* progress);

} // namespace cli

// Progress of long verbs on a terminal, and Ctrl-C as a polite request to stop.
#pragma once

#include <cstdio>
#include <string>

namespace cli {

// Shows one item's progress: a bar redrawn in place when the stream is a terminal, otherwise a
// plain line at every tenth, so logs and pipes stay readable.
class Progress {
public:
    explicit Progress(std::string label, std::FILE* out = stderr);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Percent done (values above 100 show as 100); redraws only when the shown value changes.
    void update(unsigned percent);
    // Ends the item's line with an outcome such as "done", "failed" or "cancelled"; "done" fills the bar.
    void finish(const char* outcome);

private:
    void draw(unsigned percent);

    std::string label_;
    std::FILE* out_;
    bool terminal_;
    int shown_ = -1;
    bool open_ = false;
};

// While one lives, Ctrl-C (SIGINT) and SIGTERM set a flag instead of ending the process, so the
// running operation can stop through its progress callback and leave its files closed.
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    static bool requested();
};

} // namespace cli

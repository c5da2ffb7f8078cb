// What the rip and convert verbs share in talking to the engine.
#pragma once

#include "progress.h"

#include "vlr_dll.h"

#include <string>

namespace cli {

// Hands a bit rate to the engine's options; 0 keeps the current one.
bool applyBitRate(int bitRate);

// A --bitrate value: one of the rates a user is offered (the engine itself takes any number).
bool parseBitRate(const std::string& text, int& value);

// The address for the CDDB server's greeting: the option's when given, else VELLORA_EMAIL's; none leaves
// the CDDB server unasked. False (the engine says why on stderr) when the engine refuses it.
bool applyEmail(const std::string& option);

// The engine's progress callback carries no context: while one of these lives, its item is the one shown.
class ShownProgress {
public:
    explicit ShownProgress(Progress& progress);
    ~ShownProgress();
    ShownProgress(const ShownProgress&) = delete;
    ShownProgress& operator=(const ShownProgress&) = delete;
};

// Updates the shown item; asks the engine to stop once Ctrl-C was pressed.
int32_t VLRCALL engineProgress(uint32_t percent);
// The same for exports whose callback carries a context: progress is the Progress shown.
int32_t VLRCALL progressOf(void* progress, uint32_t percent);

} // namespace cli

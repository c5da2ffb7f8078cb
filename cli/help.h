// The help of vellora-cli. Every verb's text lives in cli/help/verbs/VERB.txt (line 1: the synopsis after
// "vellora-cli", line 2: a one-line summary, then the body); topics in cli/help/topics/NAME.txt. The same
// files make the manual page, and the shell completion reads what `help VERB` prints.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace cli {

struct HelpText {
    const char* name;
    const char* text;
};

// Made at build time from cli/help (help_texts.cpp).
extern const HelpText kVerbHelp[];
extern const std::size_t kVerbHelpCount;
extern const HelpText kTopicHelp[];
extern const std::size_t kTopicHelpCount;

// The verb's text; nullptr when it has none.
const char* verbHelp(std::string_view verb);
// The first line of the verb's text ("rip LETTER TRACKS ..."), or the verb itself when it has none.
std::string verbSynopsis(std::string_view verb);
// The second line: what the verb does, in a line.
std::string verbSummary(std::string_view verb);

// `vellora-cli help VERB`: "usage: vellora-cli SYNOPSIS", then the rest of the text.
void printVerbHelp(std::FILE* out, std::string_view verb);
// `vellora-cli --help`: the verbs (in the order given) with their summaries, options, topics, exit status.
void printOverview(std::FILE* out, std::span<const char* const> verbs);
// `vellora-cli help TOPIC`; false when there is no such topic.
bool printTopic(std::FILE* out, std::string_view topic);

// A usage error: one line on stderr with the verb's synopsis (or the problem, when given) and where the help
// is; returns 2, the exit status of usage errors.
int usageError(std::string_view verb, std::string_view problem = {});

} // namespace cli

/*
 * Looks up the help tables by name and prints their parts. In each verb's text the first line is
 * the synopsis, the second the summary, and the rest the body. Lookups are linear scans. An
 * unknown verb falls back to its own name as synopsis and an empty summary.
 */
#include "help.h"

#include <algorithm>
#include <cstring>

namespace cli {

namespace {

// First match wins; nullptr when no entry has the name.
const char* find(const HelpText* texts, std::size_t count, std::string_view name)
{
    for (std::size_t i = 0; i < count; ++i)
        if (name == texts[i].name)
            return texts[i].text;
    return nullptr;
}

// Line n (0-based) of a text, without its line break.
std::string_view line(std::string_view text, int n)
{
    for (; n > 0; --n) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return {};
        text.remove_prefix(end + 1);
    }
    return text.substr(0, text.find('\n'));
}

// The text after the first two lines.
std::string_view body(std::string_view text)
{
    for (int n = 0; n < 2; ++n) {
        const std::size_t end = text.find('\n');
        // With fewer than two line breaks the body is empty.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return text;
}

void put(std::FILE* out, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), out);
}

} // namespace

const char* verbHelp(std::string_view verb)
{
    return find(kVerbHelp, kVerbHelpCount, verb);
}

std::string verbSynopsis(std::string_view verb)
{
    const char* text = verbHelp(verb);
    return std::string(text ? line(text, 0) : verb);
}

std::string verbSummary(std::string_view verb)
{
    const char* text = verbHelp(verb);
    return std::string(text ? line(text, 1) : std::string_view());
}

void printVerbHelp(std::FILE* out, std::string_view verb)
{
    std::fprintf(out, "usage: vellora-cli %s\n", verbSynopsis(verb).c_str());
    // A verb without a text prints only the usage line.
    if (const char* text = verbHelp(verb)) {
        put(out, line(text, 1));
        std::fputc('\n', out);
        put(out, body(text));
    }
}

void printOverview(std::FILE* out, std::span<const char* const> verbs)
{
    std::fputs(
        "usage: vellora-cli VERB [ARGUMENTS] [OPTIONS]\n"
        "       vellora-cli help [VERB|TOPIC]\n"
        "       vellora-cli --version\n"
        "The Vellora engine from a terminal: list drives, show a disc's tracks, rip them, convert files,\n"
        "look up titles and play tracks.\n"
        "\n"
        "Verbs:\n",
        out);
    // Pads to the longest verb name so the summaries line up: with "rip" and "convert", "rip" is
    // padded to 7 characters.
    std::size_t width = 0;
    for (const char* verb : verbs)
        width = std::max(width, std::strlen(verb));
    for (const char* verb : verbs)
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), verb, verbSummary(verb).c_str());
    std::fputs("\n"
               "Options:\n"
               "  -h, --help     show this help; with a verb (or help VERB), that verb's\n"
               "  --version      show the version\n"
               "  --config FILE  after a verb: its defaults from FILE instead of\n"
               "                 ~/.config/vellora/vellora-cli.conf (help config)\n"
               "\n"
               "Topics (help TOPIC):\n",
        out);
    for (std::size_t i = 0; i < kTopicHelpCount; ++i)
        std::fprintf(out, "  %s\n", kTopicHelp[i].name);
    std::fputs("\nExit status:\n", out);
    // The exit-status section is the topic text of the same name; without that topic the heading
    // stands alone.
    printTopic(out, "exit-status");
}

bool printTopic(std::FILE* out, std::string_view topic)
{
    const char* text = find(kTopicHelp, kTopicHelpCount, topic);
    if (text)
        put(out, text);
    return text != nullptr;
}

int usageError(std::string_view verb, std::string_view problem)
{
    // The verb is copied to get a terminated string for %s; the problem is printed with %.*s,
    // since a string_view need not be terminated.
    const std::string name(verb);
    if (problem.empty())
        std::fprintf(stderr, "usage: vellora-cli %s (more: vellora-cli help %s)\n",
            verbSynopsis(verb).c_str(), name.c_str());
    else
        std::fprintf(stderr, "vellora-cli %s: %.*s (more: vellora-cli help %s)\n", name.c_str(),
            static_cast<int>(problem.size()), problem.data(), name.c_str());
    return 2;
}

} // namespace cli

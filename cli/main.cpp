// vellora-cli: the engine from a terminal.
#include "cdio_log.h"
#include "config_file.h"
#include "help.h"
#include "verbs.h"

#include "vlr_dll.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A verb's name as typed and the function that runs it with the arguments that follow the name.
struct Verb {
    const char* name;
    int (*run)(int, char**);
};

// The verbs, in the order the help lists them; each one's text is cli/help/verbs/NAME.txt.
const Verb kVerbs[] = {
    { "drives", verbDrives },
    { "toc", verbToc },
    { "rip", verbRip },
    { "convert", verbConvert },
    { "lookup", verbLookup },
    { "play", verbPlay },
    { "offset", verbOffset },
    { "verify", verbVerify },
};

// Linear search by exact, case-sensitive name; nullptr when no verb matches.
const Verb* findVerb(const char* name)
{
    for (const auto& v : kVerbs)
        if (!std::strcmp(name, v.name))
            return &v;
    return nullptr;
}

bool isHelpOption(const char* arg)
{
    return !std::strcmp(arg, "-h") || !std::strcmp(arg, "--help");
}

// Prints the general help with the verb names in table order; the status is 1 only when stdout
// cannot be flushed, so a write error does not pass as success.
int overview()
{
    const char* names[std::size(kVerbs)];
    for (std::size_t i = 0; i < std::size(kVerbs); ++i)
        names[i] = kVerbs[i].name;
    cli::printOverview(stdout, names);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Returns 2, the status used here for usage errors; what names the kind of word, such as "verb or
// topic".
int unknown(const char* what, const char* arg)
{
    std::fprintf(stderr, "vellora-cli: unknown %s \"%s\" (more: vellora-cli --help)\n", what, arg);
    return 2;
}

// help [VERB|TOPIC]
int help(int argc, char** argv)
{
    // argc counts only the words after "help": none prints the overview, more than one is a usage
    // error.
    if (argc == 0)
        return overview();
    if (argc > 1) {
        std::fputs("usage: vellora-cli help [VERB|TOPIC] (more: vellora-cli --help)\n", stderr);
        return 2;
    }
    // Verbs are looked up before topics, so a topic with a verb's name would never be shown.
    if (findVerb(argv[0]))
        cli::printVerbHelp(stdout, argv[0]);
    else if (!cli::printTopic(stdout, argv[0]))
        return unknown("verb or topic", argv[0]);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

// Accepts one letter alone or followed by a colon, in either case, and returns it upper-cased: "d"
// and "D:" give 'D', while "dd", "D::" or an empty string give 0.
char parseDriveLetter(const char* text)
{
    if (!text || !*text || (text[1] && std::strcmp(text + 1, ":") != 0))
        return 0;
    const char c = text[0];
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

// Reads at most 26 drive letters from the engine and, on a miss, lists the known ones in the
// error, such as "drives: D:, E:".
bool driveExists(char letter)
{
    char letters[26];
    const int32_t count = VLRDLL_GetCDROMs(letters);
    std::string known;
    for (int32_t i = 0; i < count && i < 26; ++i) {
        if (letters[i] == letter)
            return true;
        known += std::string(known.empty() ? "" : ", ") + letters[i] + ":";
    }
    std::fprintf(stderr, "vellora-cli: there is no drive %c: (%s%s)\n", letter,
        known.empty() ? "no drive found" : "drives: ", known.c_str());
    return false;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: vellora-cli VERB [ARGUMENTS] [OPTIONS] (more: vellora-cli --help)\n", stderr);
        return 2;
    }
    const char* first = argv[1];
    if (isHelpOption(first))
        return overview();
    if (!std::strcmp(first, "--version")) {
        std::printf("vellora-cli (Vellora) %s\n", VELLORA_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!std::strcmp(first, "help"))
        return help(argc - 2, argv + 2);
    const Verb* verb = findVerb(first);
    if (!verb)
        return unknown(first[0] == '-' ? "option" : "verb", first);
    // -h or --help anywhere after the verb shows its help before the configuration is read or the
    // engine is started.
    for (int i = 2; i < argc; ++i) {
        if (isHelpOption(argv[i])) {
            cli::printVerbHelp(stdout, verb->name);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    // Defaults from the configuration file go among the verb's arguments, before the command line's own.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (std::string why; !cli::applyConfig(verb->name, args, why)) {
        std::fprintf(stderr, "vellora-cli: %s (more: vellora-cli help config)\n", why.c_str());
        return 2;
    }
    // verbArgs points into the strings of args, so args must stay unchanged until the verb
    // returns; the closing nullptr mirrors argv.
    std::vector<char*> verbArgs;
    for (std::string& arg : args)
        verbArgs.push_back(arg.data());
    verbArgs.push_back(nullptr);
    // The terminal shows what we say: no libcdio warnings, no encoder banner with its build date.
    cli::quietCdio();
    VLRDLL_SetEncoderBanner(0);
    if (!VLRDLL_OnInit()) {
        std::fprintf(stderr, "vellora-cli: the CD reader component failed to start\n");
        return 1;
    }
    // Stays 1 when the verb throws, so the run still ends as a failure after the engine is shut
    // down.
    int code = 1;
    try {
        code = verb->run(static_cast<int>(args.size()), verbArgs.data());
    } catch (const std::exception& e) {
        // What no verb foresaw still ends as a failure with its reason, never as an abort.
        std::fprintf(stderr, "vellora-cli: %s\n", e.what());
    }
    VLRDLL_OnExit();
    return code;
}

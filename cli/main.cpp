// vellora-cli: the engine from a terminal.
#include "verbs.h"

#include "vlr_dll.h"

#include <cstdio>
#include <cstring>

namespace {

struct Verb {
    const char* name;
    int (*run)(int, char**);
    const char* usage;
};

const Verb kVerbs[] = {
    { "drives", verbDrives, "drives                       list the CD drives" },
    { "toc", verbToc, "toc LETTER                   show the tracks of the disc in a drive" },
    { "rip", verbRip, "rip LETTER TRACKS --format wav|mp3 --out DIR [--bitrate N]" },
    { "convert", verbConvert, "convert IN... --to mp3|wav --out DIR" },
    { "lookup", verbLookup, "lookup LETTER [--server HOST:PORT]" },
    { "play", verbPlay, "play LETTER TRACK [--seconds N]" },
};

int usage(FILE* out)
{
    std::fprintf(out, "usage: vellora-cli VERB [ARGS]\n");
    for (const auto& v : kVerbs)
        std::fprintf(out, "  %s\n", v.usage);
    return out == stdout ? 0 : 2;
}

} // namespace

char parseDriveLetter(const char* text)
{
    if (!text || !*text || (text[1] && std::strcmp(text + 1, ":") != 0))
        return 0;
    const char c = text[0];
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage(stderr);
    if (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help"))
        return usage(stdout);
    for (const auto& v : kVerbs) {
        if (std::strcmp(argv[1], v.name) != 0)
            continue;
        if (!VLRDLL_OnInit()) {
            std::fprintf(stderr, "vellora-cli: the CD reader component failed to start\n");
            return 1;
        }
        const int code = v.run(argc - 2, argv + 2);
        VLRDLL_OnExit();
        return code;
    }
    std::fprintf(stderr, "vellora-cli: unknown verb \"%s\"\n", argv[1]);
    return usage(stderr);
}

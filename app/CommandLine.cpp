/*
 * Answers the command-line flags the program handles itself. AnswerWithoutWindow looks at the raw
 * argv for a help or version flag before any window is needed. RefuseLeftoverArguments turns any
 * argument that remains into a usage error with exit code 2.
 */
#include "CommandLine.h"

#include "AppSettings.h"

#include <cstdio>
#include <cstring>

namespace vellora {

namespace {

const char kHelp[]
    = "usage: vellora [QT-OPTIONS]\n"
      "       vellora --help | --version\n"
      "\n"
      "Vellora rips audio CDs to MP3 and WAV files, converts between the two, looks up track titles\n"
      "through CDDB and plays CDs. It opens its main window; everything else happens there.\n"
      "\n"
      "Options:\n"
      "  -h, --help     show this help and end\n"
      "  --version      show the version and end\n"
      "  QT-OPTIONS     Qt's own options, such as -platform offscreen or -style fusion\n"
      "\n"
      "Drives are found through the CD library; VELLORA_DRIVES=\"D=/path/disc.cue\" maps disc images\n"
      "instead. The terminal program vellora-cli does the same work without a window; see\n"
      "vellora-cli --help, and the manual pages vellora(1) and vellora-cli(1).\n";

} // namespace

std::optional<int> AnswerWithoutWindow(int argc, char** argv)
{
    // The first matching flag wins: --version --help prints only the version.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kHelp, stdout);
            // The exit code is 1 when stdout cannot be flushed, for example because of a closed
            // pipe.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("Vellora %s\n", VELLORA_APP_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}

std::optional<int> RefuseLeftoverArguments(int argc, char** argv)
{
    if (argc <= 1)
        return std::nullopt;
    std::fprintf(stderr, "vellora: unknown %s \"%s\" (more: vellora --help)\n",
        argv[1][0] == '-' ? "option" : "argument", argv[1]);
    return 2;
}

} // namespace vellora

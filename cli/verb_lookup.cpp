// lookup LETTER [--server HOST:PORT]: the disc's id and its titles, from the local store or else the
// CDDB server (the engine's configured one unless named).
// Asks the CDDB library directly (as the engine's lookup does) to tell where the titles came from.
#include "verbs.h"

#include "help.h"

#include "quenby.h"
#include "vlr_dll.h"

#include <cstdio>
#include <cstring>

int verbLookup(int argc, char** argv)
{
    // The metadata options ask for the whole record; without them the titles show as they always did.
    for (int i = 1; i < argc; ++i)
        for (const char* option : { "--source", "--json", "--release", "--email" })
            if (!std::strcmp(argv[i], option)) {
                const char drive = parseDriveLetter(argv[0]);
                return drive ? verbLookupMetadata(drive, argc - 1, argv + 1) : cli::usageError("lookup");
            }
    const char drive = argc == 1 || argc == 3 ? parseDriveLetter(argv[0]) : 0;
    const bool serverNamed = argc == 3 && !std::strcmp(argv[1], "--server");
    if (!drive || (argc == 3 && !serverNamed))
        return cli::usageError("lookup");
    if (serverNamed) {
        GlobalOptionBlock options;
        VLRDLL_GetGlobalOption(&options);
        std::memset(options.CDDBServer, 0, sizeof options.CDDBServer);
        std::strncpy(options.CDDBServer, argv[2], sizeof options.CDDBServer - 1);
        if (std::strlen(argv[2]) >= sizeof options.CDDBServer || !VLRDLL_SetGlobalOption(&options)) {
            return cli::usageError("lookup", "the server must be given as HOST:PORT");
        }
    }
    DISCINFO info;
    std::memset(&info, 0, sizeof info);
    const char* source = "the local store";
    if (!GetCDDB_from_local(drive, &info)) {
        source = "the CDDB server";
        if (!GetCDDB_from_internet(drive, &info)) {
            if (!info.trackCount) {
                std::fprintf(stderr, "vellora-cli: no disc could be read in drive %c\n", drive);
                return 1;
            }
            std::printf("disc %08x, %u tracks: not found in the local store nor on the CDDB server\n",
                static_cast<unsigned>(info.discId), static_cast<unsigned>(info.trackCount));
            return 1;
        }
    }
    std::printf("disc %08x, %u tracks: titles from %s (category %s)\n", static_cast<unsigned>(info.discId),
        static_cast<unsigned>(info.trackCount), source, info.category);
    for (uint32_t i = 0; i < info.titleCount; ++i)
        std::printf(
            "%3u  %s\n", static_cast<unsigned>(i + 1), info.titles && info.titles[i] ? info.titles[i] : "");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// offset find: the drive's read offset, from a disc the AccurateRip database knows.
#include "verbs.h"

#include "help.h"

#include "vlr_dll.h"

#include <cstdio>
#include <string>

// Accepts only "find" followed by a drive letter. The engine either returns the offset with its
// confidence or writes why it could not. On success the offset is printed with a sign, along with
// the rip command that uses it.
int verbOffset(int argc, char** argv)
{
    char drive = 0;
    if (argc != 2 || std::string(argv[0]) != "find" || !(drive = parseDriveLetter(argv[1])))
        return cli::usageError("offset");
    int32_t offset = 0;
    uint32_t confidence = 0;
    char why[512] = "";
    if (!VLRDLL_Verify_FindOffset(drive, &offset, &confidence, why, sizeof why)) {
        std::fprintf(stderr, "vellora-cli: no read offset found: %s\n", why);
        return 1;
    }
    std::printf("read offset of drive %c: %+d samples (confirmed by AccurateRip, confidence %u)\n", drive,
        offset, confidence);
    std::printf("use it with: vellora-cli rip %c ... --offset %+d\n", drive, offset);
    return 0;
}

// Every shared library's dynamic symbol table, name by name: its interface leaves it, nothing else does.
// A new export goes into its header and into this table.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// One shared library under test: the name that goes between "lib" and ".so", and every name its
// dynamic symbol table may define.
struct Library {
    const char* name;
    // The first test compares these strings with nm's demangled output, so a C++ entry must be
    // spelled exactly as nm prints it, for example "char const*" rather than "const char*". Order
    // does not matter, but a repeated name fails the test.
    std::vector<std::string> exports; // C names as they are, C++ names demangled
};

// Both tests walk only this table, so a library left out of it is not checked at all. Entries that
// contain ':' are C++ names; the second test skips them.
const Library kLibraries[] = {
    { "VLR_DLL",
        {
            "VLRDLL_OnInit",
            "VLRDLL_OnExit",
            "VLRDLL_GetGlobalOption",
            "VLRDLL_SetGlobalOption",
            "VLRDLL_GetCDROMs",
            "VLRDLL_GetDriveModel",
            "VLRDLL_EjectDisc",
            "VLRDLL_SetDriveSpeed",
            "VLRDLL_GetTOC",
            "VLRDLL_OpenDiscImage",
            "VLRDLL_FreeTOC",
            "VLRDLL_TOC_GetFirstTrack",
            "VLRDLL_TOC_GetLastTrack",
            "VLRDLL_TOC_GetTrackInfo",
            "VLRDLL_TOC_GetHiddenAudioSectors",
            "IsAudioCD",
            "VLRDLL_Track_to_WAV",
            "VLRDLL_Track_to_MP3",
            "VLRDLL_TrackRip_Create",
            "VLRDLL_TrackRip_SetOverwrite",
            "VLRDLL_TrackRip_Run",
            "VLRDLL_TrackRip_Sectors",
            "VLRDLL_TrackRip_UnreadableSectors",
            "VLRDLL_TrackRip_Error",
            "VLRDLL_TrackRip_Free",
            "VLRDLL_DiscRip_Create",
            "VLRDLL_DiscRip_AddTrack",
            "VLRDLL_DiscRip_SetQuality",
            "VLRDLL_DiscRip_AddFormat",
            "VLRDLL_DiscRip_SetJobs",
            "VLRDLL_DiscRip_SetOverwrite",
            "VLRDLL_DiscRip_SetKeepGoing",
            "VLRDLL_DiscRip_SetReplayGain",
            "VLRDLL_DiscRip_SetTagFlags",
            "VLRDLL_DiscRip_Run",
            "VLRDLL_DiscRip_Cancel",
            "VLRDLL_DiscRip_TrackStatus",
            "VLRDLL_DiscRip_UnreadableSectors",
            "VLRDLL_DiscRip_Gain",
            "VLRDLL_DiscRip_Error",
            "VLRDLL_DiscRip_Free",
            "VLRDLL_Verify_SetOption",
            "VLRDLL_Verify_GetOption",
            "VLRDLL_VerifiedRip_Create",
            "VLRDLL_VerifiedRip_SetQuality",
            "VLRDLL_VerifiedRip_AddFormat",
            "VLRDLL_VerifiedRip_SetJobs",
            "VLRDLL_VerifiedRip_AddTrack",
            "VLRDLL_VerifiedRip_SetMode",
            "VLRDLL_VerifiedRip_SetOffset",
            "VLRDLL_VerifiedRip_SetOverwrite",
            "VLRDLL_VerifiedRip_SetKeepGoing",
            "VLRDLL_VerifiedRip_SetReports",
            "VLRDLL_VerifiedRip_SetDisc",
            "VLRDLL_SetEncoderBanner",
            "VLRDLL_VerifiedRip_Run",
            "VLRDLL_VerifiedRip_RunWithFiles",
            "VLRDLL_VerifiedRip_Cancel",
            "VLRDLL_VerifiedRip_TrackCount",
            "VLRDLL_VerifiedRip_GetTrack",
            "VLRDLL_VerifiedRip_TrackVerdict",
            "VLRDLL_VerifiedRip_Summary",
            "VLRDLL_VerifiedRip_TrackCtdbVerdict",
            "VLRDLL_VerifiedRip_CtdbSummary",
            "VLRDLL_VerifiedRip_GetDisc",
            "VLRDLL_VerifiedRip_GetTrackCheck",
            "VLRDLL_VerifiedRip_LogPath",
            "VLRDLL_VerifiedRip_Error",
            "VLRDLL_VerifiedRip_Free",
            "VLRDLL_Verify_FindOffset",
            "VLRDLL_ConvertBatch_Create",
            "VLRDLL_ConvertBatch_Add",
            "VLRDLL_ConvertBatch_SetQuality",
            "VLRDLL_ConvertBatch_SetJobs",
            "VLRDLL_ConvertBatch_SetOverwrite",
            "VLRDLL_ConvertBatch_SetTagFlags",
            "VLRDLL_ConvertBatch_Run",
            "VLRDLL_ConvertBatch_Cancel",
            "VLRDLL_ConvertBatch_Status",
            "VLRDLL_ConvertBatch_Error",
            "VLRDLL_ConvertBatch_Free",
            "VLRDLL_AudioFile_Length",
            "VLRDLL_WAV_to_MP3",
            "VLRDLL_MP3_to_WAV",
            "VLRDLL_CheckFreeCDDB",
            "VLRDLL_CheckFreeCDDBEx",
            "VLRDLL_CheckNewVersion",
            "VLRDLL_Tags_Create",
            "VLRDLL_Tags_Free",
            "VLRDLL_Tags_Set",
            "VLRDLL_Tags_Get",
            "VLRDLL_Tags_SetCover",
            "VLRDLL_Tags_GetCover",
            "VLRDLL_Tags_Read",
            "VLRDLL_Tags_Write",
            "VLRDLL_Tags_Copy",
            "VLRDLL_Meta_SetSetting",
            "VLRDLL_Meta_Lookup",
            "VLRDLL_Meta_Cancel",
            "VLRDLL_Meta_Wait",
            "VLRDLL_Meta_Free",
            "VLRDLL_Meta_Count",
            "VLRDLL_Meta_Candidate",
            "VLRDLL_Meta_Notices",
            "VLRDLL_Meta_Failed",
            "VLRDLL_Disc_Blank",
            "VLRDLL_Disc_Copy",
            "VLRDLL_Disc_Free",
            "VLRDLL_Disc_Get",
            "VLRDLL_Disc_Set",
            "VLRDLL_Disc_TrackCount",
            "VLRDLL_Disc_GetTrack",
            "VLRDLL_Disc_SetTrack",
            "VLRDLL_Disc_Cover",
            "VLRDLL_Disc_Save",
            "VLRDLL_Disc_TrackTags",
            "TRACKPLAY_CreateInstance",
            "TRACKPLAY_DeleteInstance",
            // vlr_dll_private.h: the GUI program's own hook
            "VLRDLL_SetVersionNotifier",
        } },
    { "Tavik_DLL",
        { "TVK_CreateInstance", "TVK_DeleteInstance", "TVK_DescribeDrive", "TVK_MountImage",
            "TVK_ReadDiscText", "TVK_ReadDiscTextAndPregaps", "TVK_GetDiscText", "TVK_FreeDiscText",
            "TVK_GetTrackPregap", "TVK_GetTrackFlags" } },
    { "Morrel_DLL", { "Morrel_OnInit", "Morrel_WAV_to_MP3", "Morrel_MP3_to_WAV", "Morrel_OnExit" } },
    { "Quenby_DLL",
        { "CDDB_OnInit", "CDDB_OnExit", "GetCDDB_from_local", "GetCDDB_from_internet",
            "GetCDDB_from_internet_ex", "ReadFile_from_internet" } },
    { "Ostrel_DLL",
        { "g_GlobalOption", "CGlobalOption::CGlobalOption()",
            "CGlobalOption::Register_Int(enum_GLOBALOPTION, int*)",
            "CGlobalOption::Get_Int(enum_GLOBALOPTION)", "CGlobalOption::Get_Str(enum_GLOBALOPTION)",
            "CGlobalOption::Set_Int(enum_GLOBALOPTION, int)",
            "CGlobalOption::Set_Str(enum_GLOBALOPTION, char const*)" } },
};

// Builds "$VELLORA_TEST_BIN/lib<name>.so", so "VLR_DLL" becomes ".../libVLR_DLL.so". The variable
// must be set in the test environment and name the folder that holds the built libraries.
std::string libraryPath(const char* name)
{
    return std::string(std::getenv("VELLORA_TEST_BIN")) + "/lib" + name + ".so";
}

// The names a library defines in its dynamic table, demangled. Names starting with "_" belong to the
// toolchain (sanitizer runtimes, linker markers), never to an interface of ours.
std::set<std::string> definedNames(const std::string& path, std::string& error)
{
    // -D reads the dynamic table, -C demangles, and --defined-only leaves out the names the
    // library only imports. 2>&1 sends nm's own messages into the same stream, where they show up
    // as lines that don't parse.
    const std::string command = "nm -DC --defined-only " + path + " 2>&1";
    // The pclose deleter closes the pipe on every return path; popen gives null when the command
    // cannot be started.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    if (!pipe) {
        error = "cannot run nm";
        return names;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        // Strips the line ending. On a line made only of CR/LF, find_last_not_of gives npos, and
        // npos + 1 wraps to 0, so the whole text is erased.
        text.erase(text.find_last_not_of("\r\n") + 1);
        // "ADDRESS TYPE NAME"; the name may contain blanks.
        const auto first = text.find(' ');
        // For "0000000000001a40 T VLRDLL_OnInit", first is 16 and second is 18, so the name starts
        // at 19. The second search runs only if a first blank was found.
        const auto second = first == std::string::npos ? first : text.find(' ', first + 1);
        // A line without two blanks, such as an nm error message, goes into error. The test then
        // fails on ASSERT_EQ("", error) and prints that line.
        if (second == std::string::npos) {
            error += text + "\n";
            continue;
        }
        // Everything after the second blank is kept, blanks included, as in
        // "CGlobalOption::Set_Int(enum_GLOBALOPTION, int)".
        std::string name = text.substr(second + 1);
        if (!name.empty() && name[0] != '_')
            names.insert(name);
    }
    // release() takes the FILE back from the unique_ptr so pclose runs here, where its exit status
    // can be checked, and not a second time in the deleter.
    if (pclose(pipe.release()) != 0)
        error += "nm failed on " + path;
    return names;
}

// Reports each listed name that is missing and each defined name that is not listed, so a change
// in either direction fails.
TEST(Exports, EachLibraryExportsExactlyItsInterface)
{
    for (const auto& library : kLibraries) {
        // Labels every failure inside this iteration with the library's name.
        SCOPED_TRACE(library.name);
        std::string error;
        const auto names = definedNames(libraryPath(library.name), error);
        // An ASSERT here stops the whole test at the first library nm cannot read, instead of
        // reporting every one of its names as missing.
        ASSERT_EQ("", error);
        const std::set<std::string> expected(library.exports.begin(), library.exports.end());
        // The set drops duplicates, so a size smaller than the list means some name appears twice.
        ASSERT_EQ(expected.size(), library.exports.size()) << "a name is listed twice";
        for (const auto& name : expected)
            EXPECT_TRUE(names.count(name)) << "missing export " << name;
        for (const auto& name : names)
            EXPECT_TRUE(expected.count(name))
                << "unexpected export " << name << " (a new interface name belongs in this table too)";
    }
}

TEST(Exports, CNamesResolveWhenLoaded)
{
    // Loading with every reference bound at once also shows that no library needs a name another hides.
    for (const auto& library : kLibraries) {
        // RTLD_NOW makes dlopen fail if any reference stays unbound. RTLD_LOCAL keeps this
        // library's names out of the global scope, so one library cannot satisfy a later one's
        // references.
        void* handle = dlopen(libraryPath(library.name).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, handle) << dlerror();
        for (const auto& name : library.exports) {
            // Only C names are looked up. A demangled C++ spelling is not a symbol name dlsym can
            // find.
            if (name.find(':') == std::string::npos) {
                EXPECT_NE(nullptr, dlsym(handle, name.c_str())) << library.name << ": " << name;
            }
        }
        // Each handle is closed before the next library is loaded.
        dlclose(handle);
    }
}

} // namespace

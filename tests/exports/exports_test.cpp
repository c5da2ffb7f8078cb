// The engine library's export table: every name the program links by, with C linkage, nothing else.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

const char* const kExports[] = {
    "VLRDLL_OnInit",
    "VLRDLL_OnExit",
    "VLRDLL_GetGlobalOption",
    "VLRDLL_SetGlobalOption",
    "VLRDLL_GetCDROMs",
    "VLRDLL_GetTOC",
    "VLRDLL_FreeTOC",
    "VLRDLL_TOC_GetFirstTrack",
    "VLRDLL_TOC_GetLastTrack",
    "VLRDLL_TOC_GetTrackInfo",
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
    "VLRDLL_DiscRip_SetJobs",
    "VLRDLL_DiscRip_SetOverwrite",
    "VLRDLL_DiscRip_SetReplayGain",
    "VLRDLL_DiscRip_SetTagFlags",
    "VLRDLL_DiscRip_Run",
    "VLRDLL_DiscRip_Cancel",
    "VLRDLL_DiscRip_TrackStatus",
    "VLRDLL_DiscRip_UnreadableSectors",
    "VLRDLL_DiscRip_Gain",
    "VLRDLL_DiscRip_Error",
    "VLRDLL_DiscRip_Free",
    "VLRDLL_ConvertBatch_Create",
    "VLRDLL_ConvertBatch_Add",
    "VLRDLL_ConvertBatch_SetQuality",
    "VLRDLL_ConvertBatch_SetJobs",
    "VLRDLL_ConvertBatch_SetOverwrite",
    "VLRDLL_ConvertBatch_Run",
    "VLRDLL_ConvertBatch_Cancel",
    "VLRDLL_ConvertBatch_Status",
    "VLRDLL_ConvertBatch_Error",
    "VLRDLL_ConvertBatch_Free",
    "VLRDLL_WAV_to_MP3",
    "VLRDLL_MP3_to_WAV",
    "VLRDLL_CheckFreeCDDB",
    "VLRDLL_CheckNewVersion",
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
    "VLRDLL_Tags_Create",
    "VLRDLL_Tags_Free",
    "VLRDLL_Tags_Set",
    "VLRDLL_Tags_Get",
    "VLRDLL_Tags_SetCover",
    "VLRDLL_Tags_GetCover",
    "VLRDLL_Tags_Read",
    "VLRDLL_Tags_Write",
    "VLRDLL_Tags_Copy",
};

std::string library(const char* name)
{
    return std::string(std::getenv("VELLORA_TEST_BIN")) + "/lib" + name + ".so";
}

TEST(Exports, EveryNameResolvesInTheBuiltLibrary)
{
    void* handle = dlopen(library("VLR_DLL").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, handle) << dlerror();
    for (const char* name : kExports)
        EXPECT_NE(nullptr, dlsym(handle, name)) << name;
    dlclose(handle);
}

TEST(Exports, NoOtherPublicNames)
{
    // The engine's C++ core stays inside; only the C interface (and the private GUI hooks) leave it.
    const std::string command
        = "nm -D --defined-only " + library("VLR_DLL") + " | awk '$2 ~ /^[TDBRVW]$/ {print $3}'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> expected(std::begin(kExports), std::end(kExports));
    char line[512];
    int seen = 0;
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string name(line);
        name.erase(name.find_last_not_of("\r\n") + 1);
        if (name.empty() || name.rfind("_", 0) == 0)
            continue;
        ++seen;
        EXPECT_TRUE(expected.count(name) || name.rfind("VLRDLL_", 0) == 0) << "unexpected export " << name;
    }
    EXPECT_GE(seen, static_cast<int>(expected.size()));
}

TEST(Exports, OuterLayersExportTheirInterfaces)
{
    struct Lib {
        const char* name;
        std::set<std::string> symbols;
    };
    const Lib libs[] = {
        { "Tavik_DLL",
            { "TVK_CreateInstance", "TVK_DeleteInstance", "TVK_DescribeDrive", "TVK_ReadDiscText",
                "TVK_GetDiscText", "TVK_FreeDiscText" } },
        { "Morrel_DLL", { "Morrel_OnInit", "Morrel_WAV_to_MP3", "Morrel_MP3_to_WAV", "Morrel_OnExit" } },
        { "Quenby_DLL",
            { "CDDB_OnInit", "CDDB_OnExit", "GetCDDB_from_local", "GetCDDB_from_internet",
                "ReadFile_from_internet" } },
        { "Ostrel_DLL", { "g_GlobalOption" } },
    };
    for (const auto& lib : libs) {
        void* handle = dlopen(library(lib.name).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, handle) << dlerror();
        for (const auto& symbol : lib.symbols)
            EXPECT_NE(nullptr, dlsym(handle, symbol.c_str())) << lib.name << ": " << symbol;
        dlclose(handle);
    }
}

} // namespace

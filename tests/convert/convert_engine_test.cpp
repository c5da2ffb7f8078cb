// The engine's side of a conversion: start the converter, convert, stop it, on every way out.
#include "convert/file_conversion.h"
#include "morrel.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vlr::ConversionKind;

// Stands in for the converter. Static members log each call in order and hold the results to
// return and the arguments last seen, so a test can inspect them after vlr::convertFile returns.
// Everything is static, so the entry points carry no object.
struct FakeConverter {
    static inline std::vector<std::string> calls;
    static inline int32_t initResult = 1;
    static inline int32_t convertResult = 1;
    static inline const char* source = nullptr;
    static inline const char* destination = nullptr;
    static inline ProgressCallback progress = nullptr;

    static int32_t onInit()
    {
        calls.push_back("init");
        return initResult;
    }
    // Shared body of both conversions. The logged name, "wav" or "mp3", shows which entry point
    // the engine chose. The pointers are kept as given, so the tests compare addresses, not string
    // contents.
    static int32_t convert(const char* name, const char* s, const char* d, ProgressCallback p)
    {
        calls.push_back(name);
        source = s;
        destination = d;
        progress = p;
        return convertResult;
    }
    static int32_t wavToMp3(const char* s, const char* d, ProgressCallback p)
    {
        return convert("wav", s, d, p);
    }
    static int32_t mp3ToWav(const char* s, const char* d, ProgressCallback p)
    {
        return convert("mp3", s, d, p);
    }
    static void onExit() { calls.push_back("exit"); }

    // Listed in the order this aggregate takes them: start, WAV to MP3, MP3 to WAV, stop.
    static vlr::ConverterEntryPoints entryPoints() { return { onInit, wavToMp3, mp3ToWav, onExit }; }
    // Clears the log and sets what onInit and convert return. source, destination and progress are
    // not cleared, so they are only meaningful after a call that set them.
    static void reset(int32_t init, int32_t result)
    {
        calls.clear();
        initResult = init;
        convertResult = result;
    }
};

// Returns 1 to mean keep going. The fake never calls it; only its address is checked.
int32_t VLRCALL someProgress(uint32_t)
{
    return 1;
}

TEST(FileConversion, ConverterThatDoesNotStartIsNeitherUsedNorStopped)
{
    // The first case starts the converter with a result of 0 for both kinds; only "init" may be
    // logged, so the engine neither converts nor calls exit, and convertFile passes the 0 on.
    for (const auto kind : { ConversionKind::WavToMp3, ConversionKind::Mp3ToWav }) {
        FakeConverter::reset(0, 1);
        EXPECT_EQ(0, vlr::convertFile(FakeConverter::entryPoints(), kind, "a", "b", someProgress));
        EXPECT_EQ(std::vector<std::string>({ "init" }), FakeConverter::calls);
    }
}

TEST(FileConversion, EveryConversionIsStartConvertStopAndReturnsTheConvertersResult)
{
    struct Case {
        ConversionKind kind;
        int32_t result; // 0: failed or cancelled
        const char* call;
    };
    // A result of 7 shows that convertFile returns the converter's value unchanged rather than
    // turning any success into 1.
    const Case cases[] = { { ConversionKind::WavToMp3, 1, "wav" }, { ConversionKind::WavToMp3, 0, "wav" },
        { ConversionKind::Mp3ToWav, 7, "mp3" }, { ConversionKind::Mp3ToWav, 0, "mp3" } };
    for (const auto& c : cases) {
        FakeConverter::reset(1, c.result);
        const char* source = "/music/in file";
        const char* destination = "/music/out file";
        EXPECT_EQ(c.result,
            vlr::convertFile(FakeConverter::entryPoints(), c.kind, source, destination, someProgress));
        EXPECT_EQ(std::vector<std::string>({ "init", c.call, "exit" }), FakeConverter::calls);
        // The caller's arguments reach the converter as they are.
        EXPECT_EQ(source, FakeConverter::source);
        EXPECT_EQ(destination, FakeConverter::destination);
        // Compared by function address: the engine must hand over the caller's callback itself,
        // not a wrapper.
        EXPECT_EQ(&someProgress, FakeConverter::progress);
    }
}

TEST(FileConversion, TheEngineUsesTheConverterLibrary)
{
    VELLORA_LINUX_ONLY("a constant table holds the import stubs of the DLL's functions, not their addresses");
    // converterLibrary must point at the library's exported functions themselves, which is checked
    // by comparing addresses.
    const auto& library = vlr::converterLibrary();
    EXPECT_EQ(&Morrel_OnInit, library.onInit);
    EXPECT_EQ(&Morrel_WAV_to_MP3, library.wavToMp3);
    EXPECT_EQ(&Morrel_MP3_to_WAV, library.mp3ToWav);
    EXPECT_EQ(&Morrel_OnExit, library.onExit);
}

} // namespace

// The one rule for file names made from outside text, at the byte limit.
#include "common/safe_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SafeFileName, TheCutKeepsTheRuleWithinTheLimit)
{
    // A cut that leaves a trailing blank or dot drops it too; one that leaves a device name guards it.
    EXPECT_EQ("ab", vlr::safeFileName("ab. cd", 4));
    EXPECT_EQ("_COM", vlr::safeFileName("COM1.live", 4));
    EXPECT_EQ(std::string(250, 'x'), vlr::safeFileName(std::string(300, 'x'), 250));
    EXPECT_EQ(vlr::kMaxFileNameBytes, vlr::safeFileName(std::string(300, 'x')).size());
    EXPECT_EQ("\xc3\xa9", vlr::safeFileName("\xc3\xa9\xc3\xa9", 3));
}

TEST(SafeFileName, C1ControlsAndBytesThatAreNotUtf8BecomeUnderscores)
{
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        { "a\xc2\x85-b", "a_-b" }, // NEL, as a Latin-1 0x85 read into UTF-8 arrives
        { "\xc2\x80x\xc2\x9f", "_x_" }, // the first and the last C1 control
        { "x\xc2\xa0y caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5",
            "x\xc2\xa0y caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5" },
        { "\x85 raw", "_ raw" }, // a Latin-1 byte that was never converted
        { "a\xc0\xaf-b", "a__-b" }, // an overlong '/' is no separator in disguise
        { "\xed\xa0\x80s", "___s" }, // a surrogate
        { "ab\xe2\x82", "ab__" }, // a character cut off at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, vlr::safeFileName(c.title)) << c.title;
}

} // namespace

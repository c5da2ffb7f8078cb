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

} // namespace

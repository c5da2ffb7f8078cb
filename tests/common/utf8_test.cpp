// Cutting UTF-8 text to a byte limit.
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CutUtf8, NeverEndsInsideACharacter)
{
    const std::string mixed = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"; // a é € 🎵: 1 + 2 + 3 + 4 bytes
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string expected;
    };
    const Case cases[] = {
        { mixed, 100, mixed }, { mixed, mixed.size(), mixed }, { mixed, 0, "" }, { mixed, 1, "a" },
        { mixed, 2, "a" }, { mixed, 3, "a\xc3\xa9" }, { mixed, 5, "a\xc3\xa9" },
        { mixed, 6, "a\xc3\xa9\xe2\x82\xac" }, { mixed, 9, "a\xc3\xa9\xe2\x82\xac" },
        { "ab\xff\xfe", 3, "ab\xff" }, // bytes that are not UTF-8 count one each
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, vlr::cutUtf8(c.text, c.maxBytes)) << c.maxBytes;
        EXPECT_EQ(c.expected.size(), vlr::utf8CutLength(c.text, c.maxBytes)) << c.maxBytes;
    }
}

} // namespace

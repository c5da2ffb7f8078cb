// Checking UTF-8 text and cutting it to a byte limit.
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
    // cutUtf8 and utf8CutLength must agree on every case. For example, at maxBytes 5, "a" and é
    // take 3 bytes and € would end at 6, so the cut stops at 3.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, vlr::cutUtf8(c.text, c.maxBytes)) << c.maxBytes;
        EXPECT_EQ(c.expected.size(), vlr::utf8CutLength(c.text, c.maxBytes)) << c.maxBytes;
    }
}

TEST(DecodeUtf8, TellsCharactersFromBytesThatAreNotUtf8)
{
    struct Case {
        const char* name;
        std::string text;
        size_t length; // of the first character; 0: not UTF-8
        uint32_t code;
    };
    const Case cases[] = {
        { "ascii", "A", 1, 0x41 },
        { "two bytes", "\xc3\xa9", 2, 0xE9 },
        { "three bytes", "\xe2\x82\xac", 3, 0x20AC },
        { "four bytes", "\xf0\x9f\x8e\xb5", 4, 0x1F3B5 },
        { "last code point", "\xf4\x8f\xbf\xbf", 4, 0x10FFFF },
        { "overlong NUL", std::string("\xc0\x80", 2), 0, 0 },
        { "overlong three bytes", "\xe0\x80\xaf", 0, 0 },
        { "surrogate", "\xed\xa0\x80", 0, 0 },
        { "past the last code point", "\xf4\x90\x80\x80", 0, 0 },
        { "cut short", "\xe2\x82", 0, 0 },
        { "continuation byte first", "\x80", 0, 0 },
        { "second byte no continuation", "\xc3\x41", 0, 0 },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", 0, 0 },
    };
    for (const Case& c : cases) {
        uint32_t code = 0;
        // decodeUtf8 returns the byte length of the character starting at the given offset, and 0
        // for bytes that are not UTF-8; code is compared only when a length came back.
        EXPECT_EQ(c.length, vlr::decodeUtf8(c.text, 0, code)) << c.name;
        if (c.length) {
            EXPECT_EQ(c.code, code) << c.name;
        }
        // Every case is one character or one bad sequence, so the text is valid exactly when that
        // first character spans all of it.
        EXPECT_EQ(c.length == c.text.size(), vlr::isValidUtf8(c.text)) << c.name;
    }
    // Empty text counts as valid.
    EXPECT_TRUE(vlr::isValidUtf8(""));
    EXPECT_FALSE(vlr::isValidUtf8("caf\xc3\xa9 \xff")) << "a bad byte after good text";
}

} // namespace

// Splits cue and .toc sheets into words and quoted strings, and reads their numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavik::image {

struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;
};

struct LexOptions {
    bool slashComments = false; // "//" to the end of the line (.toc)
    bool escapes = false; // backslash escapes inside quotes (.toc); cue names keep their backslashes
    bool braces = false; // "{" and "}" are tokens of their own (.toc CD_TEXT blocks)
    bool remLines = false; // a line opening with REM is free text, skipped whole (cue)
    // With remLines: where the skipped lines go, each as one token (the text after REM, trimmed).
    std::vector<Token>* remOut = nullptr;
};

// Tokens in order, or nullopt with a reason when the text is not a sheet (control bytes, open quote).
std::optional<std::vector<Token>> lex(const std::string& text, const LexOptions& options, std::string& error);

// True when the words match regardless of case.
bool same(const std::string& a, const char* b);

// "mm:ss:ff" (75 frames a second) as a sector count; nullopt when malformed or out of range.
std::optional<uint32_t> parseMsf(const std::string& text);

// A plain decimal number up to limit; nullopt when malformed or larger.
std::optional<uint64_t> parseNumber(const std::string& text, uint64_t limit);

// Sheets come as UTF-8 or, older ones, Latin-1: their text as UTF-8 of bounded length.
std::string sheetText(const std::string& raw);

// CATALOG: 13 digits (digitsOnly); ISRC: 12 letters and digits.
bool isCode(const std::string& text, size_t length, bool digitsOnly);

} // namespace tavik::image

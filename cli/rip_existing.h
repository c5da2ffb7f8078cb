// rip --skip-existing: which files of an earlier rip are there and complete, so only the missing tracks
// are ripped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cli {

// The sample frames each track's file holds when complete (its sectors on the disc times 588); a track
// the table of contents does not give is left out.
std::map<uint32_t, uint64_t> trackFrames(char drive, const std::vector<uint32_t>& tracks);

// Empty when the file at path decodes to the length of a complete track of `frames` frames (at 44.1 kHz;
// a file at another rate, such as Opus at 48 kHz, by its own), else why it is not complete.
std::string incompleteReason(const std::string& path, uint64_t frames);

// Where the log of a rip that adds to an earlier one goes: rip.log when free, else rip-2.log, rip-3.log...
std::string freeLogPath(const std::string& folder);

} // namespace cli

// The program's own command line: --help and --version are answered before anything needs a display;
// whatever Qt's own options leave over is a usage error.
#pragma once

#include <optional>

namespace vellora {

// The exit code when the arguments ask for help or the version (printed on stdout), else nothing.
std::optional<int> AnswerWithoutWindow(int argc, char** argv);

// After Qt took its options out of argv: 2 (with one line on stderr) when anything is left, else nothing.
std::optional<int> RefuseLeftoverArguments(int argc, char** argv);

} // namespace vellora

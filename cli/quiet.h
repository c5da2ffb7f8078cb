// --quiet: the verbs that rip show only errors, the tracks that did not go well and the summary; no
// progress and no notices. Exit statuses stay as they are.
#pragma once

namespace cli {

void setQuiet(bool quiet);
bool quiet();

} // namespace cli

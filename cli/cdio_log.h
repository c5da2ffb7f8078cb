// libcdio's own messages: its default handler prints warnings ("++ WARN: ...") straight to the terminal,
// in the middle of a rip's progress, about things our own reports already say.
#pragma once

namespace cli {

// From now on only libcdio's errors reach stderr, as one line of ours; its warnings and notes are dropped.
void quietCdio();

} // namespace cli

// Replacing a whole file so that a reader sees either the old contents or the
// new, never a part: the bytes go to a new temporary file beside the target,
// every step is checked (each write, the flush to disk, the close), and only
// then is the temporary file renamed over the target. A full disk therefore
// leaves the old file (or none) and an error, never a truncated file that
// looks like success.
//
// Both functions never throw; any thread.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Whether `path` can be replaced now: its folder exists and takes a new file
// (tried with a probe file that is removed at once), and `path` is not a
// folder, a device or a FIFO. Returns false with the reason in `*why`.
[[nodiscard]] bool CanReplaceFile(const std::string& path, std::string* why);

// Replaces `path` with `data`. On failure returns false with the reason in
// `*why`; `path` is then as it was and no temporary file is left behind.
[[nodiscard]] bool ReplaceFile(const std::string& path, std::string_view data, std::string* why);

}  // namespace engine

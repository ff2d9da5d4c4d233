// ALSA writes every failed probe to stderr by itself (eight lines when a
// machine has no sound card) before SDL even hears of the failure, which the
// audio system then reports in one line of its own. QuietAlsa silences
// ALSA's own error output for the rest of the process.
#pragma once

namespace engine {

// Safe to call more than once and from a machine without ALSA (it then does
// nothing). Main thread, before SDL's audio starts.
void QuietAlsa();

}  // namespace engine

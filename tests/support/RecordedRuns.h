// Runs played the way a player plays them, recorded: the autoplay bot with
// planned mistakes in front of each obstacle kind, pauses (Escape), focus
// losses, runs left from the menu, continuation videos watched, skipped,
// declined and failed, under a window's jittered frame times (through the
// frame loop's quantisation). The determinism test replays them; the replay
// benchmark times their replays.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "game/run/Collectible.h"
#include "game/run/RunReplay.h"
#include "protocol/Replay.h"

namespace testsupport {

struct RecordedRun {
  protocol::Replay replay;
  game::RunOutcome outcome;
  std::set<game::ObstacleKind> killedBy;  // what the cat hit in the run
  bool leftFromMenu = false;              // ended with the menu's "Back to menu"
};

// Plays and records `count` runs (at least 6) in fresh headless apps of the
// game: a tenth (at least two) with continuation videos that fail to play,
// two with none ever ready, the others with videos that play.
// Repeatable: the same count gives the same runs. On failure `error` says why.
std::vector<RecordedRun> RecordPlayerRuns(int count, std::string& error);

}  // namespace testsupport

// The game's entry points for the executable and the tests: its flags, its
// scenes, and the hooks it puts into the app.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/ui/PressButtons.h"

namespace engine {
class App;
struct AppDescription;
struct AppOptions;
class CommandLine;
class Scene;
class SceneManager;
}  // namespace engine

namespace game {

class RunRecorder;

// A scene by name and builder.
struct SceneEntry {
  const char* name;
  void (*build)(engine::Scene&);
};

struct GameOptions {
  bool printRecord = false;  // --print-record: print the player record as JSON and exit
  bool autoplay = false;     // --autoplay: a bot plays through the touch input
  std::string recordRunsDir;  // --record-runs DIR: each finished run's replay as a file there
  bool bench = false;        // --bench: the timedemo benchmark, one JSON line, then exit
  bool checkOnline = false;  // --check-online: reachability and one pinned request, one JSON line
  double checkOnlineTimeout = 5.0;  // --timeout S of --check-online
  std::vector<PressButtons::Action> press;  // --press NAME and --type NAME=TEXT, in order
  // Scenes registered after the game's own: the development build's Sandbox.
  std::span<const SceneEntry> extraScenes;
};

// The game's names and rich-text defaults, for engine::App.
engine::AppDescription Description();
// Registers the game's own flags.
void AddGameFlags(engine::CommandLine& cli, GameOptions& options);
// Registers every scene of the game in build order (the launch scene is
// index 0), then the extra ones.
void RegisterScenes(engine::SceneManager& scenes, std::span<const SceneEntry> extra = {});
// The names RegisterScenes registers, in build order (what --scene takes).
std::vector<std::string> SceneNames(std::span<const SceneEntry> extra = {});
// Loads the assets and names the fonts: what every scene of the game needs.
void PrepareApp(engine::App& app);
// Prepares the app, registers the scenes (the game's and options.extraScenes) and installs the game's report
// fields and hooks.
void Setup(engine::App& app, const GameOptions& options);
// Records every run of the app as it is played (its replay proves its score):
// each finished run goes to the app's RunSubmitter, and with `recordRunsDir`
// (--record-runs) also into a file there. Keep the recorder as long as the app.
std::shared_ptr<RunRecorder> RecordRuns(engine::App& app, std::string recordRunsDir = {});
// Support commands that run instead of the game (--print-record, --bench,
// --check-online). Returns
// their exit code, or nothing when none was asked for.
std::optional<int> RunSupportCommand(const engine::AppOptions& appOptions, const GameOptions& options);

}  // namespace game

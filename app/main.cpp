// lunadrift: the game's executable. Flags first, then the app's frame loop.
#include <cstdio>
#include <string>

#include "engine/app/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "game/Game.h"
#if LUNADRIFT_SANDBOX
#include "sandbox/Sandbox.h"
#endif

// Gathers options from the command line, then settles bad flags, help and support commands in that
// order, each ending the program before an App is built. Bad flags exit with 2, a failed Init with
// 1.
int main(int argc, char** argv) {
  const engine::AppDescription description = game::Description();
  engine::SetLogPrefix(description.logPrefix);  // the support commands log before any App exists
  engine::AppOptions appOptions;
  game::GameOptions gameOptions;
#if LUNADRIFT_SANDBOX
  // Must precede the SceneNames call below, which reads this field for the help note.
  gameOptions.extraScenes = sandbox::kScenes;  // development builds: the engine testbed
#endif
  engine::CommandLine cli;
  engine::AddAppFlags(cli, appOptions);
  game::AddGameFlags(cli, gameOptions);
  std::string scenes;
  for (const std::string& name : game::SceneNames(gameOptions.extraScenes)) scenes += (scenes.empty() ? "" : ", ") + name;
  cli.AddNote("scenes for --scene: " + scenes);
  if (!cli.Parse(argc, argv)) {
    std::fprintf(stderr, "lunadrift: %s\n", cli.error().c_str());
    return 2;
  }
  if (cli.helpAsked()) {
    std::fputs(cli.Usage("lunadrift").c_str(), stdout);
    return 0;
  }

  // Tests whether a code came back, not its value: a returned 0 still exits here, and an empty
  // result starts the game.
  if (auto code = game::RunSupportCommand(appOptions, gameOptions)) return *code;

  engine::App app(appOptions, description);
  if (!app.Init()) {
    std::fprintf(stderr, "lunadrift: %s\n", app.error().c_str());
    return 1;
  }
  game::Setup(app, gameOptions);
  return app.Run();
}

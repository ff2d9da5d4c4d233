// The main menu's panel builders, one file a panel, and what they share: the
// scene, the player-data object that carries the menu's components, the
// canvas, the panel kit with the menu's click sounds, and the few objects
// one panel opens in another.
#pragma once

#include <functional>

#include "game/scenes/menu/PanelKit.h"

namespace engine {
class Button;
class Scene;
class SceneObject;
}  // namespace engine

namespace game::scenes::menu {

// The canvas's drawing layers, back to front: a window is drawn in front of
// everything of a lower layer whatever order the builders ran in.
enum class MenuLayer {
  kTitle,
  kHome,
  kShop,
  kShopAlert,
  kSettings,
  kAbout,
  kRewardWindow,  // over the shop too: the shop has a video button
  kLeaderboard,
  kUsername,         // opened from the leaderboard
  kUsernameResults,  // over the username panel
  kUpdateNotifier,
  kBackup,        // the export, over the settings it opens from
  kImport,        // over the backup panel it opens from
  kCodeEntry,
  kTerms,         // before anything else can be used
};

struct MenuBuild {
  engine::Scene* scene = nullptr;
  engine::SceneObject* data = nullptr;  // "DataController" and the menu's components
  engine::SceneObject* canvas = nullptr;
  kit::PanelKit ui;

  // Made by one builder and opened or wired by another.
  engine::SceneObject* title = nullptr;     // "TitleText"
  engine::SceneObject* home = nullptr;      // "MainMenu": the buttons of the title screen
  engine::SceneObject* shop = nullptr;      // "CustomizationPanel"
  engine::SceneObject* settings = nullptr;  // "SettingsPanel"
  engine::SceneObject* about = nullptr;     // "AboutPanel"
  kit::ResultWindow reward;                 // "RewardWindow" of the two video buttons
  engine::SceneObject* leaderboard = nullptr;  // "LeaderboardPanel"
  // The username windows: opens the panel to create (false) or change (true)
  // the name; the buttons that close the results after a success.
  std::function<void(bool change)> openUsername;
  engine::Button* usernameCreated = nullptr;
  engine::Button* usernameChanged = nullptr;
  engine::SceneObject* importPanel = nullptr;  // "ImportPanel", opened from the backup panel
};

// In this order: the home panel's buttons open the others, and the shop and
// the home panel both wire the reward window.
void BuildTitle(MenuBuild& m);
void BuildRewardWindow(MenuBuild& m);
void BuildShopPanel(MenuBuild& m);
void BuildUnsavedChangesAlert(MenuBuild& m);
void BuildSettingsPanel(MenuBuild& m);
void BuildAboutPanel(MenuBuild& m);
void BuildTermsPanel(MenuBuild& m);
// The online side: the username windows before the leaderboard that opens them.
void BuildUsernamePanel(MenuBuild& m);
void BuildLeaderboardPanel(MenuBuild& m);
void BuildUpdateNotifier(MenuBuild& m);
void BuildHomePanel(MenuBuild& m);
// After the home and settings panels: the code button sits in the home
// panel's treat corner, the way to the backups in the settings window.
void BuildImportPanel(MenuBuild& m);
void BuildBackupPanel(MenuBuild& m);
void BuildCodeEntryPanel(MenuBuild& m);

}  // namespace game::scenes::menu

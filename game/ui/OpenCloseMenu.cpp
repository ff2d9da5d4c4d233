/*
 * Toggles the menu panel on the menu key and opens it when focus is lost during an active run.
 * OpenMenuPanel and CloseMenuPanel deal with the start hint, then pass on to ShowPanel and
 * HidePanel, which switch the panel, set the time scale and inform GameController.
 */
#include "game/ui/OpenCloseMenu.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Platform.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "game/run/GameController.h"

namespace game {
namespace {
// True only with a live controller whose run is neither active nor over; otherwise the callers
// leave the start hint alone.
bool RunNotStarted() {
  GameController* gc = GameController::instance.get();
  return gc && !gc->gameActive && !gc->gameOver;
}
}  // namespace

void OpenCloseMenu::Awake() {
  // A player who switches away mid-run comes back to a paused game.
  if (Engine().platform) {
    Engine().platform->AddFocusListener(AliveToken(), [this](bool focused) {
      if (focused) return;
      GameController* gc = GameController::instance.get();
      // A run still waiting to start has gameActive false and is not paused; menuOpen keeps an
      // already open panel from being opened again.
      if (gc && !gc->gameOver && !gc->menuOpen && !gc->adPanelShowing && gc->gameActive) OpenMenuPanel();
    });
  }
}

void OpenCloseMenu::RequiredFields(engine::FieldCheck& check) const {
  check.Require(menuPanel, "menuPanel");
  check.Require(startText, "startText");
}

void OpenCloseMenu::Update() {
  // Escape, a gamepad's Start or a phone's back key toggles the menu.
  engine::Input* input = Engine().input;
  GameController* gc = GameController::instance.get();
  // The key is ignored after game over and while the ad panel shows, so neither the panel nor the
  // time scale changes then.
  if (!input || !gc || !input->menuPressed() || gc->gameOver || gc->adPanelShowing) return;
  if (gc->menuOpen) {
    CloseMenuPanel();
  } else {
    OpenMenuPanel();
  }
}

void OpenCloseMenu::OpenMenuPanel() {
  if (RunNotStarted()) startText->SetActive(false);
  ShowPanel();
}

void OpenCloseMenu::ShowPanel() {
  menuPanel->SetActive(true);
  Engine().time.SetTimeScale(0.0f);
  if (GameController* gc = GameController::instance.get()) gc->MenuOpened();
}

void OpenCloseMenu::CloseMenuPanel() {
  if (RunNotStarted()) startText->SetActive(true);
  HidePanel();
}

void OpenCloseMenu::HidePanel() {
  menuPanel->SetActive(false);
  Engine().time.SetTimeScale(1.0f);
  if (GameController* gc = GameController::instance.get()) gc->MenuClosed();
}

}  // namespace game

/*
 * Reads the stored high score into an otherwise default record when its scene starts, using the
 * same key text and password as DataController so that it can decrypt what that class wrote.
 */
#include "game/data/DataControllerHighScoreOnly.h"

#include "engine/core/EngineContext.h"
#include "game/Config.h"
#include "game/data/Culture.h"
#include "game/data/SecurePlayerPrefs.h"

namespace game {

DataControllerHighScoreOnly::DataControllerHighScoreOnly() : passwordKey_(config::kPasswordKey) {}

void DataControllerHighScoreOnly::Awake() {
  playerSettings = PlayerSettings{};
  LoadPlayerSettings();
}

void DataControllerHighScoreOnly::LoadPlayerSettings() {
  const engine::PreferenceStore* store = Engine().store;
  // Awake has already reset the record, so the score stays at its default.
  if (!store) return;  // no store: as on a first launch
  const std::string text = SecurePlayerPrefs::GetString(*store, "highScore", passwordKey_);
  playerSettings.highScore = culture::ParseDouble(text).value_or(0.0);
}

}  // namespace game

#include "game/data/RecordDump.h"

#include <nlohmann/json.hpp>

#include <ostream>

#include "engine/app/App.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/store/PreferenceStore.h"
#include "game/Game.h"
#include "game/data/Culture.h"
#include "game/data/DataController.h"
#include "game/data/ItemTable.h"
#include "game/data/PlayerSettings.h"

namespace game {
namespace {

// The float as the shortest decimal that reads back as it (0.1f shows as 0.1,
// not 0.100000001).
double FloatForJson(float v) { return culture::ParseDouble(culture::FormatFloat(v)).value_or(0.0); }

}  // namespace

nlohmann::ordered_json RecordDump::ToJson(const PlayerSettings& s) {
  nlohmann::ordered_json j;
  j["highScore"] = s.highScore;
  j["totalCollectibles"] = s.totalCollectibles;
  j["playerHat"] = s.playerHat;
  j["playerNeckwear"] = s.playerNeckwear;
  j["musicVolume"] = FloatForJson(s.musicVolume);
  j["sfxVolume"] = FloatForJson(s.sfxVolume);
  j["userName"] = s.userName;
  j["automaticBackupPerformed"] = culture::FormatDate(s.automaticBackupPerformed);
  j["updateWindowLastDisplay"] = culture::FormatDate(s.updateWindowLastDisplay);
  j["isUpdated"] = s.isUpdated;
  j["playTime"] = FloatForJson(s.playTime);
  j["aboutReward"] = s.aboutReward;
  j["reviewWindowLastShown"] = culture::FormatDate(s.reviewWindowLastShown);
  j["reviewPlayTime"] = FloatForJson(s.reviewPlayTime);
  j["termsAgree"] = s.termsAgree;
  // The key itself is the account's secret: only whether there is one.
  j["hasAccountKey"] = !s.accountKey.empty();
  static constexpr const char* kFlagNames[] = {
      "topHatRedUnlocked",          "topHatPurpleUnlocked",           "partyHatPurpleBlueUnlocked",
      "partyHatPinkGreenUnlocked",  "capRedUnlocked",                 "capBlueUnlocked",
      "witchHatUnlocked",           "pumpkinHeadUnlocked",            "santaHatUnlocked",
      "snowmanHeadUnlocked",        "collarOrangeUnlocked",           "collarGreenUnlocked",
      "bowtieWhiteUnlocked",        "bowtieRedUnlocked",              "fishnecklaceSilverUnlocked",
      "fishnecklaceGoldUnlocked",   "candyCornNecklaceUnlocked",      "spiderWebNecklaceUnlocked",
      "christmasLightsNecklaceUnlocked", "christmasWreathNecklaceUnlocked"};
  static_assert(std::size(kFlagNames) == kUnlockOrder.size());
  for (std::size_t i = 0; i < kUnlockOrder.size(); ++i) j[kFlagNames[i]] = s.*(kUnlockOrder[i]->unlocked);
  return j;
}

int RecordDump::Run(const engine::AppOptions& appOptions, std::ostream& out) {
  // Only the store is needed: no window, no sound, no SDL at all.
  const engine::AppDescription description = Description();
  engine::SetLogPrefix(description.logPrefix);
  const std::string folder = appOptions.dataDir.empty() ? engine::DefaultDataDir(description) : appOptions.dataDir;
  engine::PreferenceStore store;
  if (!store.Open(folder)) {
    // Printing a default record here would pass for a player's real one.
    engine::LogError("cannot read the player record: " + engine::DataDirProblem(folder));
    return 1;
  }
  // Store, context and scene are declared in this order because each refers to the one before it;
  // destruction runs in reverse, so none outlives what it uses.
  engine::EngineContext context;
  context.store = &store;
  engine::Scene scene(context, "PrintRecord", -1);
  // The record is read right after Add, with no frame run, so it has to be loaded by the time Add
  // returns.
  const DataController& data = scene.CreateObject("Data").Add<DataController>();
  // Texts decrypt only when they are UTF-8; replacing keeps the output JSON regardless.
  out << ToJson(data.playerSettings).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  // Flushing first brings a late write error into the stream state that the exit code is taken
  // from.
  out.flush();
  return out ? 0 : 1;
}

}  // namespace game

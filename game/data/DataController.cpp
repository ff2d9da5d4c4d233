/*
 * Keeps the player record in memory and in the preference store together. Awake picks the store
 * and loads playerSettings; after that the setters change the field and write the entry. Most
 * entries pass through Read, Write and Has, which work on encrypted text, while the two volumes go
 * to the store as plain floats. After StoreAtEndOfFrame, writes collect in held_ until the frame
 * ends or the object is destroyed, and reads look there first, so callers see the new values at
 * once. Awake must run before the other methods, as they use store_.
 */
#include "game/data/DataController.h"

#include <cassert>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/Config.h"
#include "game/data/Culture.h"
#include "game/data/ItemTable.h"
#include "game/data/SecurePlayerPrefs.h"
#include "protocol/AccountSig.h"
#include "protocol/TextForms.h"

namespace game {
namespace {

// These names identify entries already on players' devices; renaming one makes its old value read
// as missing.
constexpr std::string_view kHighScore = "highScore";
constexpr std::string_view kTotalCollectibles = "totalCollectibles";
constexpr std::string_view kPlayerHat = "playerHat";
constexpr std::string_view kPlayerNeckwear = "playerNeckwear";
constexpr const char* kMusicVolume = "musicVolume";  // plain float entries
constexpr const char* kSfxVolume = "sfxVolume";
constexpr std::string_view kUserName = "userName";
constexpr std::string_view kAccountKey = "accountKey";
constexpr std::string_view kAutomaticBackupPerformed = "automaticBackupPerformed";
constexpr std::string_view kUpdateWindowLastDisplay = "updateWindowLastDisplay";
constexpr std::string_view kIsUpdated = "isUpdated";
constexpr std::string_view kPlayTime = "playTime";
constexpr std::string_view kAboutReward = "aboutReward";
constexpr std::string_view kReviewWindowLastShown = "reviewWindowLastShown";
constexpr std::string_view kReviewPlayTime = "reviewPlayTime";
constexpr std::string_view kTermsAgree = "termsAgree";
constexpr std::string_view kUnlockedValue = "1";

// "Never shown" marker of the rate prompt, the default of reviewWindowLastShown.
const engine::DateTime kReviewNeverShown(1900, 1, 1);

bool IsVolume(float v) { return v >= 0.0f && v <= 1.0f; }  // false for NaN

// A plain float entry, or `fallback` when missing or not a volume (a foreign
// or damaged file must not make the game louder than full volume).
float LoadVolume(const engine::PreferenceStore& store, const char* key) {
  if (!store.HasKey(key)) return 1.0f;
  const float v = store.GetFloat(key, 1.0f);
  // A stored 1.7 or NaN loads as 1.0, while 0.0 is a valid silent setting and stays.
  return IsVolume(v) ? v : 1.0f;
}

}  // namespace

// Only copies settings; the store is not touched before Awake. passwordKey_ has to be in place by
// then, because loading decrypts with it.
DataController::DataController()
    : googleIP(config::kProbeAddress),
      playStoreURL(config::kPlayStoreUrl),
      appleStoreURL(config::kAppleStoreUrl),
      velmoraIP(config::kServerAddress),
      updateScoreURL(config::kUpdateScoreUrl),
      getLeaderboardRanksURL(config::kGetLeaderboardRanksUrl),
      highScoreURL(config::kHighScoreUrl),
      leaderboardURL(config::kLeaderboardUrl),
      usersURL(config::kUsersUrl),
      manualBackupURL(config::kManualBackupUrl),
      importURL(config::kImportUrl),
      importCollectiblesURL(config::kImportCollectiblesUrl),
      automaticBackupURL(config::kAutomaticBackupUrl),
      versionURL(config::kVersionUrl),
      submitRunURL(config::kSubmitRunUrl),
      passwordKey_(config::kPasswordKey) {}

DataController::~DataController() = default;

void DataController::Awake() {
  store_ = Engine().store;
  assert(store_ && "the engine provides the preference store before any scene loads");
  if (!store_) {
    engine::LogError("DataController: no preference store; the record lives in memory only");
    // The assert stops debug builds; with asserts off, this object owns a substitute store, and
    // store_ points to it so that the other methods need no special case.
    fallbackStore_ = std::make_unique<engine::PreferenceStore>();
    store_ = fallbackStore_.get();
  }
  // Starts from defaults, so nothing from an earlier load stays in a field the load does not set.
  playerSettings = PlayerSettings{};
  LoadPlayerSettings();
}

std::string DataController::Read(std::string_view key) const {
  // A held text is newer than the stored one and must win, or a value set earlier in the frame
  // would read back as its old self.
  for (const auto& [k, text] : held_) {
    if (k == key) return text;
  }
  return SecurePlayerPrefs::GetString(*store_, key, passwordKey_);
}

void DataController::Write(std::string_view key, std::string_view text) {
  if (holding_) {
    // Keeps one entry per key: writing "5", "6" and "7" under one key leaves just "7" to store. A
    // new key goes to the end, so first-write order is kept.
    for (auto& [k, held] : held_) {
      if (k == key) {
        held = text;
        return;
      }
    }
    held_.emplace_back(key, text);
    return;
  }
  (void)SecurePlayerPrefs::SetString(*store_, key, text, passwordKey_);  // a failure is logged there
}

bool DataController::Has(std::string_view key) const {
  // Counts held entries as present, so an item unlocked this frame is already owned for the next
  // check.
  for (const auto& held : held_) {
    if (held.first == key) return true;
  }
  return SecurePlayerPrefs::HasKey(*store_, key);
}

void DataController::StoreAtEndOfFrame() {
  if (holding_ || !store_) return;
  // Set before the task starts, so further calls in the same frame return at the guard and one
  // task stores everything. Writes made before this call have already gone to the store.
  holding_ = true;
  StartTask(StoreHeldWrites());
}

engine::Task DataController::StoreHeldWrites() {
  co_await engine::EndOfFrame();
  // If OnDestroy has stored the writes already, holding_ is false and this does nothing.
  StoreHeld();
}

void DataController::StoreHeld() {
  if (!holding_) return;
  // Must be cleared before the loop below, or Write would put each text back into held_ instead of
  // the store.
  holding_ = false;
  std::vector<std::pair<std::string, std::string>> held = std::move(held_);
  // A moved-from vector has unspecified contents; clearing makes sure Read and Has find no
  // leftovers.
  held_.clear();
  for (const auto& [key, text] : held) Write(key, text);
  // On its way to disk now, off the frame (the store's writer thread).
  if (Engine().store) Engine().store->FlushIfChanged();
}

// Stores what is still held when the object goes away before the end of the frame.
void DataController::OnDestroy() { StoreHeld(); }

void DataController::LoadPlayerSettings() {
  assert(store_ && "LoadPlayerSettings runs after Awake");
  if (!store_) return;
  // The alias makes the lines below fill the live record directly, one field at a time.
  PlayerSettings& s = playerSettings;
  // Each value falls back to its default on its own; "" (missing or
  // undecryptable) never parses, so it takes the default too.
  s.highScore = culture::ParseDouble(Read(kHighScore)).value_or(0.0);
  s.totalCollectibles = culture::ParseDouble(Read(kTotalCollectibles)).value_or(0.0);
  // The fallbacks differ on purpose of the flag: a missing isUpdated counts as true, a missing
  // aboutReward as false.
  s.isUpdated = culture::ParseBool(Read(kIsUpdated)).value_or(true);
  // Read directly from the store, since volumes are never held.
  s.musicVolume = LoadVolume(*store_, kMusicVolume);
  s.sfxVolume = LoadVolume(*store_, kSfxVolume);
  s.userName = Read(kUserName);
  s.automaticBackupPerformed = culture::ParseDate(Read(kAutomaticBackupPerformed)).value_or(engine::DateTime::Min());
  s.updateWindowLastDisplay = culture::ParseDate(Read(kUpdateWindowLastDisplay)).value_or(engine::DateTime::Min());
  s.playTime = culture::ParseFloat(Read(kPlayTime)).value_or(0.0f);
  s.aboutReward = culture::ParseBool(Read(kAboutReward)).value_or(false);
  s.reviewWindowLastShown = culture::ParseDate(Read(kReviewWindowLastShown)).value_or(kReviewNeverShown);
  s.reviewPlayTime = culture::ParseFloat(Read(kReviewPlayTime)).value_or(0.0f);
  // Without an entry the value is -1, so a stored 0 can be told from no answer in the store.
  s.termsAgree = culture::ParseInt(Read(kTermsAgree)).value_or(-1);
  // A record from before account keys has none, and reads as "".
  const std::string key = Read(kAccountKey);
  // A malformed key is treated as no key, the same rule SetAccountKey applies when writing.
  s.accountKey = protocol::IsAccountKey(key) ? key : std::string();
  LoadUnlockedItems();
}

void DataController::LoadUnlockedItems() {
  assert(store_ && "LoadUnlockedItems runs after Awake");
  if (!store_) return;
  // The unlocked flags are rebuilt from the entries through each table row's member pointer, so an
  // item in kUnlockOrder needs no code of its own here. Callers that add or remove an entry run
  // this afterwards to bring the flags back in step.
  playerSettings.playerHat = Read(kPlayerHat);
  playerSettings.playerNeckwear = Read(kPlayerNeckwear);
  // Only the presence of an unlock entry counts; its value is never read.
  for (const ItemInfo* item : kUnlockOrder) playerSettings.*(item->unlocked) = Has(item->id);
}

bool DataController::SubmitNewScore(double newScore) {
  // The negated comparison also refuses a tie: with 1500 on record, 1500 returns false and 1501 is
  // saved. NaN and infinity are refused first.
  if (!std::isfinite(newScore) || !(playerSettings.highScore < newScore)) return false;
  playerSettings.highScore = newScore;
  SaveHighScore();
  return true;
}

// Writes whatever the field holds, so the caller must update playerSettings.highScore beforehand.
void DataController::SaveHighScore() { Write(kHighScore, culture::FormatDouble(playerSettings.highScore)); }

// The two import setters read the server's number text as answers are read
// (surrounding white space and a sign allowed) and store the value's own
// number text: the same text for what the server sends ("1500"), and one that
// the strict store reader reads back for a padded or signed one.
bool DataController::SaveHighScore(std::string_view newHighScore) {
  const auto parsed = protocol::ParseServerNumber(newHighScore);
  // Text that does not parse leaves both the entry and the field as they were.
  if (!parsed) return false;
  Write(kHighScore, culture::FormatDouble(*parsed));
  // Replaces the score without comparing: importing "900" over 1500 leaves 900. SubmitNewScore is
  // the path that only raises it.
  playerSettings.highScore = *parsed;
  return true;
}

bool DataController::SetTotalCollectibles(std::string_view newValue) {
  const auto parsed = protocol::ParseServerNumber(newValue);
  if (!parsed) return false;
  playerSettings.totalCollectibles = *parsed;
  Write(kTotalCollectibles, culture::FormatDouble(*parsed));
  return true;
}

void DataController::AddTotalCollectibles(double collectiblesPickedUp) {
  // One NaN would turn every later sum into NaN, and ParseDouble refuses such text, so the next
  // load would start from 0.
  if (!std::isfinite(collectiblesPickedUp)) return;
  playerSettings.totalCollectibles += collectiblesPickedUp;
  Write(kTotalCollectibles, culture::FormatDouble(playerSettings.totalCollectibles));
}

void DataController::SubtractTotalCollectibles(double collectibleDecrease) {
  // Checks only that the amount is finite; UnlockItem compares it with the balance before calling.
  if (!std::isfinite(collectibleDecrease)) return;
  playerSettings.totalCollectibles -= collectibleDecrease;
  Write(kTotalCollectibles, culture::FormatDouble(playerSettings.totalCollectibles));
}

bool DataController::UnlockItem(std::string_view itemToUnlock, double collectibleDecrease) {
  if (itemToUnlock.empty()) return true;  // "no item" is always owned and free
  // Item ids share the key space with entries such as "highScore". Without this check, Has would
  // take such a name for an owned item, and an unknown one could be written as a new entry.
  if (FindUnlockableItem(itemToUnlock) == nullptr) return false;
  // Buying an owned item succeeds without charging again.
  if (Has(itemToUnlock)) return true;
  // Written so that NaN fails as well.
  if (!(collectibleDecrease >= 0) || !(playerSettings.totalCollectibles >= collectibleDecrease)) return false;
  Write(itemToUnlock, kUnlockedValue);
  // Reached only when the balance covers the price: 500 with a price of 200 leaves 300, and an
  // exact match leaves 0.
  SubtractTotalCollectibles(collectibleDecrease);
  LoadUnlockedItems();
  return true;
}

// Changes ownership without touching the balance. Asking for the state the item is already in does
// nothing, and unknown names are ignored.
void DataController::LockUnlockCollectible(std::string_view itemToUnlock, bool lockUnlockValue) {
  if (FindUnlockableItem(itemToUnlock) == nullptr) return;
  const bool present = Has(itemToUnlock);
  if (lockUnlockValue && !present) {
    Write(itemToUnlock, kUnlockedValue);
    LoadUnlockedItems();
  } else if (!lockUnlockValue && present) {
    // The entry can sit in held_, in the store or in both. Dropping only the stored one would let
    // the held write bring the item back at the end of the frame.
    std::erase_if(held_, [&](const auto& held) { return held.first == itemToUnlock; });
    // Deletion goes to the store at once, even while writes are being held.
    SecurePlayerPrefs::DeleteKey(*store_, itemToUnlock);
    LoadUnlockedItems();
  }
}

// Takes the name as given, without consulting the unlocked flags.
void DataController::SaveHat(std::string_view hat) {
  Write(kPlayerHat, hat);
  playerSettings.playerHat = std::string(hat);
}

void DataController::SaveNeckwear(std::string_view neckwear) {
  Write(kPlayerNeckwear, neckwear);
  playerSettings.playerNeckwear = std::string(neckwear);
}

void DataController::SaveMusicVolume(float musicVol) {
  // An out-of-range or NaN volume is ignored and the last good one stays in force, in memory and
  // in the store.
  if (!IsVolume(musicVol)) return;
  store_->SetFloat(kMusicVolume, musicVol);
  playerSettings.musicVolume = musicVol;
}

void DataController::SaveSFXVolume(float sfxVol) {
  if (!IsVolume(sfxVol)) return;
  store_->SetFloat(kSfxVolume, sfxVol);
  playerSettings.sfxVolume = sfxVol;
}

void DataController::SetUserName(std::string_view newUserName) {
  Write(kUserName, newUserName);
  playerSettings.userName = std::string(newUserName);
}

void DataController::SetAccountKey(std::string_view key) {
  // Anything but a well-formed key is stored as empty text, so passing one clears the key held
  // before.
  const std::string_view kept = protocol::IsAccountKey(key) ? key : std::string_view();
  Write(kAccountKey, kept);
  playerSettings.accountKey = std::string(kept);
}

void DataController::SetAboutReward(bool newRewardVal) {
  Write(kAboutReward, culture::FormatBool(newRewardVal));
  playerSettings.aboutReward = newRewardVal;
}

void DataController::SaveIsUpdated(bool isUpdated) {
  playerSettings.isUpdated = isUpdated;
  Write(kIsUpdated, culture::FormatBool(isUpdated));
}

void DataController::AddToPlayTime(float timeToAdd) {
  if (!std::isfinite(timeToAdd)) return;
  playerSettings.playTime += timeToAdd;
  // The shortest text reads back as the same float, so saving and loading do not make the total
  // drift.
  Write(kPlayTime, culture::FormatFloat(playerSettings.playTime));
}

void DataController::ResetPlayTime() {
  playerSettings.playTime = 0;
  // ParseFloat reads this text back as 0, the same result as a missing entry.
  Write(kPlayTime, "0");
}

void DataController::AddToReviewPlayTime(float timeToAdd) {
  if (!std::isfinite(timeToAdd)) return;
  // A separate total from playTime: each is added to and reset on its own.
  const float total = playerSettings.reviewPlayTime + timeToAdd;
  Write(kReviewPlayTime, culture::FormatFloat(total));
  playerSettings.reviewPlayTime = total;
}

void DataController::ClearReviewPlayTime() {
  Write(kReviewPlayTime, "0");
  playerSettings.reviewPlayTime = 0;
}

void DataController::SetReviewWindowLastShown(const engine::DateTime& whenShown) {
  // Truncated before both uses, so memory matches what a reload gives: 12:00:05.7 is kept as
  // 12:00:05 in both places.
  const engine::DateTime stored = culture::TruncateToSeconds(whenShown);
  Write(kReviewWindowLastShown, culture::FormatDate(stored));
  playerSettings.reviewWindowLastShown = stored;
}

void DataController::SetAutomaticBackupPerformedNow() {
  // One clock reading serves both the entry and the field, so the two cannot differ by a second.
  const engine::DateTime now = culture::TruncateToSeconds(Engine().clock().Now());
  Write(kAutomaticBackupPerformed, culture::FormatDate(now));
  playerSettings.automaticBackupPerformed = now;
}

void DataController::SetUpdateWindowLastDisplayNow() {
  const engine::DateTime now = culture::TruncateToSeconds(Engine().clock().Now());
  Write(kUpdateWindowLastDisplay, culture::FormatDate(now));
  playerSettings.updateWindowLastDisplay = now;
}

void DataController::SetTermsAgree(int termsAgree) {
  // Any int is accepted; storing -1 loads the same as having no entry.
  Write(kTermsAgree, culture::FormatInt(termsAgree));
  playerSettings.termsAgree = termsAgree;
}

}  // namespace game

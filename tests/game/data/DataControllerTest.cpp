// The player record: first-launch defaults, every setter's stored text and
// round trip, purchases, the import operations, and loads of damaged stores.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "game/data/Culture.h"
#include "game/data/ItemTable.h"
#include "game/data/RecordDump.h"
#include "tests/game/data/DataTestSupport.h"

namespace {

using datatest::DataFixture;
using datatest::LogCapture;
using game::DataController;
using game::PlayerSettings;

// Renders the record as indented JSON so that one comparison covers its fields and a mismatch
// shows which one differs. The dump says only whether an account key is set, so two different keys
// look the same here and must be compared through GetAccountKey.
std::string Json(const PlayerSettings& s) { return game::RecordDump::ToJson(s).dump(1); }

class DataControllerTest : public DataFixture {};

TEST_F(DataControllerTest, FirstLaunchDefaults) {
  // The capture has to exist before the controller does, because loading happens while the
  // controller is created. The empty capture at the end shows that a missing entry is not reported
  // as a failed decryption.
  LogCapture log;
  const DataController& dc = NewController();
  EXPECT_EQ(dc.GetHighScore(), 0);
  EXPECT_EQ(dc.GetTotalCollectibles(), 0);
  EXPECT_EQ(dc.GetHat(), "");
  EXPECT_EQ(dc.GetNeckwear(), "");
  EXPECT_EQ(dc.GetMusicVolume(), 1.0f);
  EXPECT_EQ(dc.GetSFXVolume(), 1.0f);
  EXPECT_EQ(dc.GetUserName(), "");
  EXPECT_TRUE(dc.GetIsUpdated());
  EXPECT_FALSE(dc.GetAboutReward());
  EXPECT_EQ(dc.GetPlayTime(), 0.0f);
  EXPECT_EQ(dc.GetReviewPlayTime(), 0.0f);
  EXPECT_EQ(dc.GetTermsAgree(), -1);
  EXPECT_EQ(dc.GetAccountKey(), "") << "a record from before keys has none";
  // This date starts at 1900-01-01 while the other two start at DateTime::Min, so a test that
  // expects a fallback has to use the right default for each date.
  EXPECT_EQ(dc.GetReviewWindowShown(), engine::DateTime(1900, 1, 1));
  EXPECT_EQ(dc.GetAutomaticBackupPerformed(), engine::DateTime::Min());
  EXPECT_EQ(dc.GetUpdateWindowLastDisplay(), engine::DateTime::Min());
  // `unlocked` is a pointer to a member of PlayerSettings, so the item table can name the flag
  // that belongs to an item and one loop can check them all.
  for (const game::ItemInfo* item : game::kUnlockOrder) EXPECT_FALSE(dc.playerSettings.*(item->unlocked)) << item->id;
  EXPECT_TRUE(log.lines.empty());
  // Loading wrote nothing.
  EXPECT_FALSE(Present("highScore"));
  // Volumes are stored as plain floats under their own names, so this asks the store directly.
  // Present would hash the name first and look in the wrong place.
  EXPECT_FALSE(store.HasKey("musicVolume"));
}

TEST_F(DataControllerTest, ConfigurationDefaults) {
  const DataController& dc = NewController();
  EXPECT_EQ(dc.itemCost1, 500);
  EXPECT_EQ(dc.itemCost2, 1000);
  EXPECT_EQ(dc.itemCost3, 1500);
  EXPECT_EQ(dc.adTimeout, 180.0f);
  EXPECT_EQ(dc.adsReward, 100);
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means
  // "starts with" and anything else gives npos.
  EXPECT_EQ(dc.playStoreURL.rfind("market://details?id=", 0), 0u);
  EXPECT_EQ(dc.appleStoreURL.rfind("itms-apps://", 0), 0u);
  const std::pair<const std::string*, const char*> endpoints[] = {
      {&dc.updateScoreURL, "updateScore"},
      {&dc.getLeaderboardRanksURL, "getLeaderboardRanks"},
      {&dc.highScoreURL, "getLeaderboardScoresByPage"},
      {&dc.leaderboardURL, "getLeaderboardRankOneScore"},
      {&dc.usersURL, "usersList"},
      {&dc.manualBackupURL, "manualbackups"},
      {&dc.importURL, "importBackup"},
      {&dc.importCollectiblesURL, "importCollectibles"},
      {&dc.automaticBackupURL, "automaticBackups"},
      {&dc.versionURL, "getVersion"},
      {&dc.submitRunURL, "submitRun"},
  };
  const std::string base = std::string("https://") + dc.velmoraIP;
  for (const auto& [url, name] : endpoints) {
    // Only the start and the end of a URL are fixed: the host at the front and, for getVersion,
    // "/Lunadrift/getVersion.php?" at the back. Whatever stands between them, such as a port, is
    // left open.
    EXPECT_EQ(url->rfind(base, 0), 0u) << *url;
    const std::string tail = std::string("/Lunadrift/") + name + ".php?";
    // Without this guard a URL shorter than the tail would wrap the unsigned subtraction below to
    // a huge offset, and substr would throw instead of giving a readable failure.
    ASSERT_GE(url->size(), tail.size());
    EXPECT_EQ(url->substr(url->size() - tail.size()), tail);
  }
  // Development builds talk to loopback only.
  EXPECT_EQ(dc.googleIP.rfind("127.", 0), 0u);
  EXPECT_EQ(dc.velmoraIP.rfind("127.", 0), 0u);
  EXPECT_EQ(datatest::Password().size(), 50u);
  // The range runs from '!' to '~', so it admits printable ASCII and refuses spaces, control
  // characters and bytes above 127.
  for (char c : datatest::Password()) EXPECT_TRUE(c > ' ' && c <= '~');
}

TEST_F(DataControllerTest, EverySetterPersistsAndReloadsIdentically) {
  DataController& dc = NewController();
  dc.AddTotalCollectibles(3000);
  dc.SubtractTotalCollectibles(250);
  EXPECT_TRUE(dc.SubmitNewScore(1500));
  dc.SaveHat("cap_red");
  dc.SaveNeckwear("bowtie_red");
  dc.SaveMusicVolume(0.25f);
  dc.SaveSFXVolume(0.75f);
  // The last two bytes are one accented letter in UTF-8. They must come back unchanged, which
  // shows that the text is encrypted and stored as bytes.
  dc.SetUserName("Mochi \xc3\xa9");
  dc.SetAutomaticBackupPerformedNow();
  // The fixture's clock starts at 15:09:26, so this makes it 16:09:26.5. The half second must be
  // gone both from the stored text and from the record in memory, or the record would change on
  // reload.
  clock.Advance(3600.5);
  dc.SetUpdateWindowLastDisplayNow();
  dc.SaveIsUpdated(false);
  // The sum 180.25 + 2.25 = 182.5 is exact in a float, so the stored text and the reloaded value
  // can be compared without a tolerance.
  dc.AddToPlayTime(180.25f);
  dc.AddToPlayTime(2.25f);
  dc.SetAboutReward(true);
  dc.SetReviewWindowLastShown(engine::DateTime(2025, 12, 24, 18, 30, 0));
  dc.AddToReviewPlayTime(12.5f);
  dc.SetTermsAgree(3);
  const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  dc.SetAccountKey(key);
  dc.LockUnlockCollectible("cap_red", true);
  dc.LockUnlockCollectible("christmaswreathnecklace", true);

  // The stored texts, in the record's text forms.
  EXPECT_EQ(Plain("highScore"), "1500");
  EXPECT_EQ(Plain("totalCollectibles"), "2750");
  EXPECT_EQ(Plain("playerHat"), "cap_red");
  EXPECT_EQ(Plain("userName"), "Mochi \xc3\xa9");
  EXPECT_EQ(Plain("automaticBackupPerformed"), "03/14/2026 15:09:26");
  EXPECT_EQ(Plain("updateWindowLastDisplay"), "03/14/2026 16:09:26");
  EXPECT_EQ(Plain("isUpdated"), "False");
  EXPECT_EQ(Plain("playTime"), "182.5");
  EXPECT_EQ(Plain("aboutReward"), "True");
  EXPECT_EQ(Plain("reviewWindowLastShown"), "12/24/2025 18:30:00");
  EXPECT_EQ(Plain("reviewPlayTime"), "12.5");
  EXPECT_EQ(Plain("termsAgree"), "3");
  EXPECT_EQ(Plain("accountKey"), key);
  EXPECT_EQ(Plain("cap_red"), "1");
  EXPECT_EQ(store.GetFloat("musicVolume"), 0.25f);
  EXPECT_EQ(store.GetFloat("sfxVolume"), 0.75f);
  // Dates keep whole seconds in the record as in the store.
  EXPECT_EQ(dc.GetUpdateWindowLastDisplay(), engine::DateTime(2026, 3, 14, 16, 9, 26));

  // A second controller reads the same store afresh, so equal JSON means that what was written is
  // enough to rebuild the record. The key gets its own check below because the dump leaves its
  // text out.
  const DataController& again = NewController();
  EXPECT_EQ(Json(again.playerSettings), Json(dc.playerSettings));
  EXPECT_TRUE(again.GetCapRedUnlocked());
  EXPECT_TRUE(again.GetChristmasWreathNecklaceUnlocked());
  EXPECT_FALSE(again.GetCapBlueUnlocked());
  EXPECT_EQ(again.GetTotalCollectibles(), 2750);
  EXPECT_EQ(again.GetPlayTime(), 182.5f);
  EXPECT_EQ(again.GetAccountKey(), key);

  // A text that is no key is none, set or loaded.
  dc.SetAccountKey("0123");
  EXPECT_EQ(dc.GetAccountKey(), "");
  EXPECT_EQ(NewController().GetAccountKey(), "");
}

TEST_F(DataControllerTest, SubmitNewScoreOnlyWhenStrictlyHigher) {
  DataController& dc = NewController();
  ASSERT_TRUE(dc.SubmitNewScore(1500));
  // The raw encrypted entry is kept rather than its plain text, because a needless rewrite of 1500
  // would still decrypt to 1500 and go unnoticed.
  const std::string before = store.GetString(game::SecurePlayerPrefs::SHA256String("highScore"));
  EXPECT_FALSE(dc.SubmitNewScore(1500));
  EXPECT_FALSE(dc.SubmitNewScore(1499));
  // Infinity is higher than 1500, so the comparison alone would let it through; a score must also
  // be finite. NaN compares false with every number and must be refused as well.
  EXPECT_FALSE(dc.SubmitNewScore(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(dc.SubmitNewScore(std::nan("")));
  // Nothing was written: a write would carry a new IV.
  EXPECT_EQ(store.GetString(game::SecurePlayerPrefs::SHA256String("highScore")), before);
  EXPECT_TRUE(dc.SubmitNewScore(1501));
  EXPECT_EQ(dc.GetHighScore(), 1501);
  EXPECT_EQ(Plain("highScore"), "1501");
}

TEST_F(DataControllerTest, UnlockItem) {
  struct Case {
    const char* what;
    double balance;
    bool alreadyOwned;
    const char* item;
    double price;
    bool result;
    double balanceAfter;
    bool ownedAfter;
  };
  const Case cases[] = {
      {"exactly the balance", 1500, false, "cap_red", 1500, true, 0, true},
      {"one below the price", 1499, false, "cap_red", 1500, false, 1499, false},
      {"already owned, low balance", 10, true, "cap_red", 1500, true, 10, true},
      {"negative price", 1000, false, "cap_red", -500, false, 1000, false},
      {"NaN price", 1000, false, "cap_red", std::nan(""), false, 1000, false},
      {"free item", 0, false, "witchhat", 0, true, 0, true},
      {"unknown item", 5000, false, "goldenCrown", 500, false, 5000, false},
  };
  // Each row starts from an empty store and a new controller, so no balance or ownership leaks
  // from the row before. With a balance of 1500 and a price of 1500 the purchase leaves 0; with
  // 1499 it is refused and the balance stays. An item already owned gives true and costs nothing,
  // even with a balance of 10.
  for (const Case& c : cases) {
    store.DeleteAll();
    DataController& dc = NewController();
    ASSERT_TRUE(dc.SetTotalCollectibles(game::culture::FormatDouble(c.balance)));
    if (c.alreadyOwned) dc.LockUnlockCollectible(c.item, true);
    EXPECT_EQ(dc.UnlockItem(c.item, c.price), c.result) << c.what;
    EXPECT_EQ(dc.GetTotalCollectibles(), c.balanceAfter) << c.what;
    EXPECT_EQ(Present(c.item), c.ownedAfter) << c.what;
    // The reload shows that the charge and the ownership both reached the store. A purchase that
    // changed only memory would pass the checks above and fail here.
    const DataController& reloaded = NewController();
    EXPECT_EQ(reloaded.GetTotalCollectibles(), c.balanceAfter) << c.what;
    // The lookup gives null for "goldenCrown", which has no flag to check. For that row the
    // balance and the absent store entry are the whole proof that nothing was sold.
    if (const game::ItemInfo* item = game::FindUnlockableItem(c.item)) {
      EXPECT_EQ(dc.playerSettings.*(item->unlocked), c.ownedAfter) << c.what;
      EXPECT_EQ(reloaded.playerSettings.*(item->unlocked), c.ownedAfter) << c.what;
    }
  }
  // The empty item is always owned and costs nothing.
  store.DeleteAll();
  DataController& dc = NewController();
  EXPECT_TRUE(dc.UnlockItem("", 500));
  EXPECT_EQ(dc.GetTotalCollectibles(), 0);
}

TEST_F(DataControllerTest, LockUnlockCollectibleBothWays) {
  DataController& dc = NewController();
  dc.AddTotalCollectibles(700);
  dc.LockUnlockCollectible("spiderwebnecklace", true);
  EXPECT_TRUE(dc.GetSpiderWebNecklaceUnlocked());
  const std::string hashed = game::SecurePlayerPrefs::SHA256String("spiderwebnecklace");
  const std::string entry = store.GetString(hashed);
  dc.LockUnlockCollectible("spiderwebnecklace", true);  // already unlocked: writes nothing
  EXPECT_EQ(store.GetString(hashed), entry);
  dc.LockUnlockCollectible("spiderwebnecklace", false);
  // Locking removes the entry instead of storing a "not owned" value. It has to, because loading
  // counts an unlock entry by its presence and would take any leftover text as owned.
  EXPECT_FALSE(store.HasKey(hashed));
  EXPECT_FALSE(dc.GetSpiderWebNecklaceUnlocked());
  dc.LockUnlockCollectible("spiderwebnecklace", false);  // already locked: nothing
  EXPECT_FALSE(store.HasKey(hashed));
  EXPECT_EQ(dc.GetTotalCollectibles(), 700);  // never charged or refunded
  EXPECT_FALSE(NewController().GetSpiderWebNecklaceUnlocked());
}

// A run's end holds its writes until the end of the frame: reads see them at
// once, the store gets each exactly once then, and a controller destroyed
// before that stores them on its way out.
TEST_F(DataControllerTest, WritesHeldToTheEndOfTheFrameAreReadAndThenStored) {
  DataController& dc = NewController();
  // Unlocked before the hold begins, so its entry is already in the store. cap_red is unlocked
  // during the hold and exists only as a held write, which gives the two different cases for
  // locking again below.
  dc.LockUnlockCollectible("cap_blue", true);
  dc.StoreAtEndOfFrame();
  EXPECT_TRUE(dc.SubmitNewScore(900));
  dc.AddTotalCollectibles(40);
  dc.AddTotalCollectibles(2);  // the same key again: the later text wins
  dc.LockUnlockCollectible("cap_red", true);
  dc.LockUnlockCollectible("cap_blue", false);  // a stored entry still goes at once
  EXPECT_FALSE(Present("highScore"));
  EXPECT_FALSE(Present("totalCollectibles"));
  EXPECT_FALSE(Present("cap_blue"));
  EXPECT_TRUE(dc.GetCapRedUnlocked());  // read back through the held write
  dc.LockUnlockCollectible("cap_red", false);  // and a held one is dropped
  EXPECT_FALSE(dc.GetCapRedUnlocked());

  // Now the held writes reach the store: the totals 40 and 42 were both held under one key, and
  // the later text, 42, is what is stored. cap_red was locked again while held, so no entry may
  // appear for it.
  scene.RunEndOfFrame();
  EXPECT_EQ(Plain("highScore"), "900");
  EXPECT_EQ(Plain("totalCollectibles"), "42");
  EXPECT_FALSE(Present("cap_red"));
  EXPECT_FALSE(Present("cap_blue"));
  // The hold covers one frame only. This write goes straight to the store as 43, and a later run
  // has to ask for the hold again.
  dc.AddTotalCollectibles(1);  // no longer held
  EXPECT_EQ(Plain("totalCollectibles"), "43");

  dc.StoreAtEndOfFrame();
  dc.SaveHat("cap_red");
  EXPECT_FALSE(Present("playerHat"));
  // Destroy only marks the object; ProcessDestroys carries it out, and the held hat is written
  // then. After that `dc` refers to a destroyed controller, so the last check creates a new one.
  dc.Object().Destroy();
  scene.ProcessDestroys();
  EXPECT_EQ(Plain("playerHat"), "cap_red");
  EXPECT_EQ(NewController().GetTotalCollectibles(), 43);
}

TEST_F(DataControllerTest, VolumeBounds) {
  DataController& dc = NewController();
  dc.SaveMusicVolume(1.0f);
  EXPECT_EQ(store.GetFloat("musicVolume"), 1.0f);
  dc.SaveMusicVolume(0.0f);
  EXPECT_EQ(store.GetFloat("musicVolume"), 0.0f);
  // 1.01 and -0.01 lie just outside the range, whose ends 0 and 1 were accepted above. NaN needs
  // care in any range check, since comparing it with either bound gives false.
  for (float bad : {1.01f, -0.01f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    dc.SaveMusicVolume(bad);
    dc.SaveSFXVolume(bad);
  }
  EXPECT_EQ(dc.GetMusicVolume(), 0.0f);
  EXPECT_EQ(store.GetFloat("musicVolume"), 0.0f);
  // No valid effects volume was saved in this test, so the missing entry proves that a refused
  // value writes nothing at all, not even a corrected one.
  EXPECT_FALSE(store.HasKey("sfxVolume"));
  EXPECT_EQ(dc.GetSFXVolume(), 1.0f);
  EXPECT_EQ(NewController().GetMusicVolume(), 0.0f);
}

TEST_F(DataControllerTest, ClearReviewPlayTimeAndResetPlayTime) {
  DataController& dc = NewController();
  dc.AddToReviewPlayTime(90.5f);
  dc.AddToPlayTime(30);
  dc.ClearReviewPlayTime();
  dc.ResetPlayTime();
  // Clearing stores the text "0" and keeps the entry. The reload below therefore reads a real zero
  // and does not just fall back to the default.
  EXPECT_EQ(Plain("reviewPlayTime"), "0");
  EXPECT_EQ(Plain("playTime"), "0");
  EXPECT_EQ(dc.GetReviewPlayTime(), 0.0f);
  const DataController& again = NewController();
  EXPECT_EQ(again.GetReviewPlayTime(), 0.0f);
  EXPECT_EQ(again.GetPlayTime(), 0.0f);
}

TEST_F(DataControllerTest, NeverAskAgainMarkerRoundTrips) {
  // 1950 differs from the 1900 default, so getting it back proves that the date was stored and
  // parsed and not replaced by the fallback.
  NewController().SetReviewWindowLastShown(engine::DateTime(1950, 1, 1));
  EXPECT_EQ(NewController().GetReviewWindowShown(), engine::DateTime(1950, 1, 1, 0, 0, 0));
}

TEST_F(DataControllerTest, ImportTextsMustBeNumbers) {
  DataController& dc = NewController();
  ASSERT_TRUE(dc.SaveHighScore(std::string_view("4200")));
  ASSERT_TRUE(dc.SetTotalCollectibles("800"));
  EXPECT_EQ(Plain("highScore"), "4200");
  EXPECT_EQ(Plain("totalCollectibles"), "800");
  // Both setters must refuse the whole text and leave memory and store as they were. "12abc" may
  // not count as 12, a comma is not a thousands separator, and "1e999" is beyond the largest
  // double, which is about 1.8e308.
  for (const char* bad : {"", "12abc", "1,000", "5 5", "nan", "inf", "1e999"}) {
    EXPECT_FALSE(dc.SaveHighScore(std::string_view(bad))) << bad;
    EXPECT_FALSE(dc.SetTotalCollectibles(bad)) << bad;
  }
  EXPECT_EQ(dc.GetHighScore(), 4200);
  EXPECT_EQ(dc.GetTotalCollectibles(), 800);
  EXPECT_EQ(Plain("highScore"), "4200");
  EXPECT_EQ(Plain("totalCollectibles"), "800");

  // A server's stray blank or sign is read, and stored so that it reads back.
  ASSERT_TRUE(dc.SaveHighScore(std::string_view(" 1500\r")));
  ASSERT_TRUE(dc.SetTotalCollectibles("+250"));
  EXPECT_EQ(Plain("highScore"), "1500");
  EXPECT_EQ(Plain("totalCollectibles"), "250");
  const DataController& again = NewController();
  EXPECT_EQ(again.GetHighScore(), 1500);
  EXPECT_EQ(again.GetTotalCollectibles(), 250);
}

// ---- Damaged stores ----

struct EncryptedKey {
  const char* key;
  std::function<void(PlayerSettings&)> reset;  // puts the field's default back
  const char* unparsable;                       // nullptr for text fields: any text is a value
};

// One row for each encrypted value that the damage tests overwrite. accountKey has no row, so
// those tests do not touch it. The defaults here repeat those in FirstLaunchDefaults and must
// change with them. The unparsable texts are near misses: "182,5" has a decimal comma, and "1" is
// not a boolean because the record writes "True" and "False".
const std::vector<EncryptedKey>& EncryptedKeys() {
  static const std::vector<EncryptedKey> keys = {
      {"highScore", [](PlayerSettings& s) { s.highScore = 0; }, "1,500"},
      {"totalCollectibles", [](PlayerSettings& s) { s.totalCollectibles = 0; }, "lots"},
      {"isUpdated", [](PlayerSettings& s) { s.isUpdated = true; }, "yes"},
      {"userName", [](PlayerSettings& s) { s.userName = ""; }, nullptr},
      {"automaticBackupPerformed", [](PlayerSettings& s) { s.automaticBackupPerformed = {}; },
       "31.01.2020 15:04:05"},
      {"updateWindowLastDisplay", [](PlayerSettings& s) { s.updateWindowLastDisplay = {}; },
       "1/31/2020 3:04:05 PM"},
      {"playTime", [](PlayerSettings& s) { s.playTime = 0; }, "182,5"},
      {"aboutReward", [](PlayerSettings& s) { s.aboutReward = false; }, "1"},
      {"reviewWindowLastShown", [](PlayerSettings& s) { s.reviewWindowLastShown = engine::DateTime(1900, 1, 1); },
       "2020-01-31T15:04:05"},
      {"reviewPlayTime", [](PlayerSettings& s) { s.reviewPlayTime = 0; }, "NaN"},
      {"termsAgree", [](PlayerSettings& s) { s.termsAgree = -1; }, "2.5"},
      {"playerHat", [](PlayerSettings& s) { s.playerHat = ""; }, nullptr},
      {"playerNeckwear", [](PlayerSettings& s) { s.playerNeckwear = ""; }, nullptr},
  };
  return keys;
}

class DamagedStoreTest : public DataFixture {
 protected:
  // A record with no field at its default, and the raw entries that hold it.
  void SetUp() override {
    DataController& dc = NewController();
    ASSERT_TRUE(dc.SetTotalCollectibles("2750"));
    dc.SubmitNewScore(1500);
    dc.SaveHat("cap_red");
    dc.SaveNeckwear("bowtie_red");
    dc.SaveMusicVolume(0.25f);
    dc.SaveSFXVolume(0.75f);
    dc.SetUserName("Mochi");
    dc.SetAutomaticBackupPerformedNow();
    dc.SetUpdateWindowLastDisplayNow();
    dc.SaveIsUpdated(false);
    dc.AddToPlayTime(42.5f);
    dc.SetAboutReward(true);
    dc.SetReviewWindowLastShown(engine::DateTime(1950, 1, 1));
    dc.AddToReviewPlayTime(12.25f);
    dc.SetTermsAgree(3);
    // Owning only the items with an even index gives a mix, so a load that treats all items alike
    // does not match the expected record.
    for (const game::ItemInfo* item : game::kUnlockOrder) {
      if (item->index % 2 == 0) dc.LockUnlockCollectible(item->id, true);
    }
    // `good` is a copy of the values in memory and `raw` holds the encrypted texts behind them.
    // Keeping the texts lets Restore rebuild the store without encrypting again, which would cost
    // a key derivation for each entry.
    good = dc.playerSettings;
    for (const auto& k : EncryptedKeys()) raw[k.key] = store.GetString(game::SecurePlayerPrefs::SHA256String(k.key));
    for (const game::ItemInfo* item : game::kUnlockOrder) {
      const std::string h = game::SecurePlayerPrefs::SHA256String(item->id);
      // An entry that is missing must stay missing: saving it as an empty text would make Restore
      // create it, and the item would then count as owned.
      if (store.HasKey(h)) raw[std::string(item->id)] = store.GetString(h);
    }
  }

  void Restore() {
    // Clearing first removes whatever the previous case damaged or added. `raw` is keyed by the
    // plain names, which PutRaw hashes again, while the volumes go back as plain floats.
    store.DeleteAll();
    for (const auto& [key, text] : raw) PutRaw(key, text);
    store.SetFloat("musicVolume", good.musicVolume);
    store.SetFloat("sfxVolume", good.sfxVolume);
  }

  PlayerSettings good;
  std::map<std::string, std::string> raw;
};

TEST_F(DamagedStoreTest, EachBadEntryFallsBackAloneWithOneLogLine) {
  // A fixed IV makes the outcome repeatable. With a random one, decrypting under the wrong
  // password would now and then end in bytes that pass as valid padding, roughly once in 256
  // tries, and the expected log line would be missing.
  const engine::crypto::DesIv iv{0x5a, 0x17, 0xc3, 0x08, 0x99, 0x41, 0xee, 0x20};
  const std::string otherPassword = "a different password of fifty printable characters";
  for (const EncryptedKey& k : EncryptedKeys()) {
    struct Bad {
      const char* kind;
      std::string text;
      bool undecryptable;
    };
    // The second text has 16 Base64 characters, which is 12 bytes: 8 for the IV and 4 left over,
    // less than one 8-byte DES block. These four kinds fail to decrypt, so each expects one log
    // line.
    std::vector<Bad> bads = {
        {"not Base64", "!!not*base64!!", true},
        {"shorter than one block", "AAECAwQFBgcICQoL", true},
        {"another password", datatest::StoredText(good.userName, otherPassword, iv), true},
        {"wrong padding", datatest::BadPaddingText(datatest::Password()), true},
    };
    // This text decrypts properly and only its parsing fails, so the field falls back without a
    // log line. Text fields have no such case.
    if (k.unparsable) bads.push_back({"does not parse", datatest::StoredText(k.unparsable, datatest::Password(), iv), false});
    for (const Bad& bad : bads) {
      Restore();
      PutRaw(k.key, bad.text);
      // Created after the store is prepared and before the controller, so that it counts only what
      // the load itself logs.
      LogCapture log;
      const DataController& dc = NewController();
      PlayerSettings expected = good;
      k.reset(expected);
      EXPECT_EQ(Json(dc.playerSettings), Json(expected)) << k.key << ": " << bad.kind;
      EXPECT_EQ(log.lines.size(), bad.undecryptable ? 1u : 0u) << k.key << ": " << bad.kind;
      EXPECT_TRUE(Present(k.key)) << "a bad entry stays in the store";
    }
  }
}

TEST_F(DamagedStoreTest, UnlockEntriesCountByPresenceAndVolumesByRange) {
  // Unlock entries are never decrypted: any entry means the item is owned.
  for (const game::ItemInfo* item : game::kUnlockOrder) {
    Restore();
    PutRaw(item->id, "junk");
    // Junk that was decrypted would fail and be logged, so an empty capture shows that presence
    // alone decided.
    LogCapture log;
    const DataController& dc = NewController();
    PlayerSettings expected = good;
    expected.*(item->unlocked) = true;
    EXPECT_EQ(Json(dc.playerSettings), Json(expected)) << item->id;
    EXPECT_TRUE(log.lines.empty());
  }
  // A plain volume entry that is not a volume gives full volume.
  for (float bad : {std::nanf(""), 5.0f, -1.0f, std::numeric_limits<float>::infinity()}) {
    Restore();
    store.SetFloat("musicVolume", bad);
    store.SetString("sfxVolume", "0.5");  // a string where a float belongs
    const DataController& dc = NewController();
    PlayerSettings expected = good;
    expected.musicVolume = 1;
    expected.sfxVolume = 1;
    EXPECT_EQ(Json(dc.playerSettings), Json(expected)) << bad;
  }
}

// Random and mutated stores: the load never fails, every field is its stored
// value when the entry is sound and its default otherwise, and the number of
// log lines equals the number of undecryptable entries read.
TEST_F(DamagedStoreTest, RecordLoadFuzz) {
  constexpr int kLoads = 2000;  // 35 entries each: 70,000 inputs
  // The fixed seed gives the same stores in every run, so the load number in a failure message is
  // enough to find the case again.
  std::mt19937_64 rng(4242);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // A plain text may land under any key, so the same one is valid for some fields and not for
  // others: "1500" is a score but no boolean. "13/01/2020 00:00:00" has a month 13, and "1e400"
  // overflows a double.
  const char* plains[] = {"0",     "1500", "-250", "True", "false", "01/31/2020 15:04:05", "12/31/9999 23:59:59",
                          "182.5", "-1",   "",     "cap_red", "1e400", "nan", "13/01/2020 00:00:00", "x"};
  // Sound entries, made once (each write costs a key derivation).
  std::vector<std::pair<std::string, std::string>> pool;
  for (const char* p : plains) {
    auto s = game::DESEncryption().Encrypt(p, datatest::Password());
    ASSERT_TRUE(s);
    pool.emplace_back(p, s.value());
  }
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

  for (int n = 0; n < kLoads; ++n) {
    store.DeleteAll();
    // A key can be in three states: not in the map when its entry is absent, nullopt when the
    // entry cannot be decrypted, and otherwise the plain text the load should see.
    std::map<std::string, std::optional<std::string>> known;  // key → plain text, when sound
    std::size_t undecryptable = 0;
    for (const EncryptedKey& k : EncryptedKeys()) {
      // Out of 100 values, 25 leave the entry out, 10 store a sound one, 3 change one character,
      // 32 store random bytes and 30 store a truncated text.
      const std::size_t kind = pick(100);
      if (kind < 25) continue;  // absent
      if (kind < 35) {          // sound
        const auto& [plain, text] = pool[pick(pool.size())];
        PutRaw(k.key, text);
        known[k.key] = plain;
        continue;
      }
      std::string text;
      if (kind < 38) {  // a sound entry with one character changed: usually bad padding
        text = pool[pick(pool.size())].second;
        text[pick(text.size())] = kAlphabet[pick(kAlphabet.size())];
      } else if (kind < 70) {
        text.resize(1 + pick(40));
        for (char& c : text) c = static_cast<char>(rng());
      } else {
        text = pool[pick(pool.size())].second;
        // The new length runs from 1 to one less than the old, so the text is shorter but not
        // empty. Padded Base64 has a length divisible by 4, so a cut to 12 characters is shortened
        // to 11 to keep it malformed.
        text.resize(1 + pick(text.size() - 1));  // truncated
        if (text.size() % 4 == 0) text.pop_back();
      }
      PutRaw(k.key, text);
      known[k.key] = std::nullopt;
      // Count decryption failures as the layer would see them.
      std::string ignored;
      LogCapture probe;
      // The trial decides, not the way the text was made, because a changed character can be
      // replaced by itself or still leave valid padding. A failure adds one expected log line; a
      // success makes the decrypted text the expected one.
      if (!game::DESEncryption().TryDecrypt(text, datatest::Password(), ignored)) ++undecryptable;
      else known[k.key] = ignored;
    }
    for (const game::ItemInfo* item : game::kUnlockOrder) {
      if (pick(2) == 0) PutRaw(item->id, std::string(pick(30), static_cast<char>(rng())));
    }
    // Any 32-bit pattern may come up here, including NaN, infinities and negative numbers. The
    // check below therefore asks only that the loaded volume lies between 0 and 1.
    if (pick(2) == 0) store.SetFloat("musicVolume", std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
    if (pick(2) == 0) store.SetString("sfxVolume", "junk");

    LogCapture log;
    DataController& dc = NewController();
    ASSERT_EQ(log.lines.size(), undecryptable) << "load " << n;
    const PlayerSettings& s = dc.playerSettings;
    using namespace game::culture;
    // Absent and undecryptable entries both become an empty text. The checks below count on the
    // parsers refusing that, so value_or supplies the default; for text fields the empty text is
    // itself the default.
    auto plainOf = [&](const char* key) -> std::string {
      auto it = known.find(key);
      return it != known.end() && it->second ? *it->second : std::string();
    };
    ASSERT_EQ(s.highScore, ParseDouble(plainOf("highScore")).value_or(0)) << n;
    ASSERT_EQ(s.totalCollectibles, ParseDouble(plainOf("totalCollectibles")).value_or(0)) << n;
    ASSERT_EQ(s.isUpdated, ParseBool(plainOf("isUpdated")).value_or(true)) << n;
    ASSERT_EQ(s.userName, plainOf("userName")) << n;
    ASSERT_EQ(s.automaticBackupPerformed, ParseDate(plainOf("automaticBackupPerformed")).value_or(engine::DateTime::Min())) << n;
    ASSERT_EQ(s.updateWindowLastDisplay, ParseDate(plainOf("updateWindowLastDisplay")).value_or(engine::DateTime::Min())) << n;
    ASSERT_EQ(s.playTime, ParseFloat(plainOf("playTime")).value_or(0)) << n;
    ASSERT_EQ(s.aboutReward, ParseBool(plainOf("aboutReward")).value_or(false)) << n;
    ASSERT_EQ(s.reviewWindowLastShown,
              ParseDate(plainOf("reviewWindowLastShown")).value_or(engine::DateTime(1900, 1, 1))) << n;
    ASSERT_EQ(s.reviewPlayTime, ParseFloat(plainOf("reviewPlayTime")).value_or(0)) << n;
    ASSERT_EQ(s.termsAgree, ParseInt(plainOf("termsAgree")).value_or(-1)) << n;
    ASSERT_EQ(s.playerHat, plainOf("playerHat")) << n;
    ASSERT_EQ(s.playerNeckwear, plainOf("playerNeckwear")) << n;
    ASSERT_TRUE(s.musicVolume >= 0 && s.musicVolume <= 1) << n;
    ASSERT_EQ(s.sfxVolume, 1.0f) << n;
    for (const game::ItemInfo* item : game::kUnlockOrder) ASSERT_EQ(s.*(item->unlocked), Present(item->id));
    // Removes this load's controller, so that the scene does not collect 2000 of them.
    dc.Object().Destroy();
    scene.ProcessDestroys();
  }
}

}  // namespace

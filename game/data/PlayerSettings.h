// PlayerSettings: the player record, everything the player owns or has set.
// A plain record owned by DataController; it starts empty (numbers 0, flags
// false, texts "", dates the minimum date) and is filled from the store.
// Store keys are the field names, except the unlock flags, whose keys are the
// item identifiers (see ItemTable.h).
#pragma once

#include <string>

#include "engine/core/DateTime.h"

namespace game {

struct PlayerSettings {
  double highScore = 0;
  double totalCollectibles = 0;  // fish treats, the currency
  std::string playerHat;         // item identifier worn; "" = none
  std::string playerNeckwear;    // item identifier worn; "" = none
  float musicVolume = 0;         // 0..1
  float sfxVolume = 0;           // 0..1
  std::string userName;          // "" = none yet
  engine::DateTime automaticBackupPerformed;
  engine::DateTime updateWindowLastDisplay;
  bool isUpdated = false;
  float playTime = 0;  // seconds since the last interstitial or rewarded video
  bool aboutReward = false;
  // 1900-01-01 = never shown, 1950-01-01 = never ask again, otherwise the
  // local time the player asked to be reminded.
  engine::DateTime reviewWindowLastShown;
  float reviewPlayTime = 0;  // seconds since the rate prompt was last put off
  int termsAgree = 0;        // version of the terms agreed to; -1 = never
  // The username's account key from the score server (64 hexadecimal
  // characters) that signs the requests acting for it; "" = none (no name
  // yet, or one made before keys were issued).
  std::string accountKey;

  bool topHatRedUnlocked = false;
  bool topHatPurpleUnlocked = false;
  bool partyHatPurpleBlueUnlocked = false;
  bool partyHatPinkGreenUnlocked = false;
  bool capRedUnlocked = false;
  bool capBlueUnlocked = false;
  bool witchHatUnlocked = false;
  bool pumpkinHeadUnlocked = false;
  bool santaHatUnlocked = false;
  bool snowmanHeadUnlocked = false;
  bool collarOrangeUnlocked = false;
  bool collarGreenUnlocked = false;
  bool bowtieWhiteUnlocked = false;
  bool bowtieRedUnlocked = false;
  bool fishnecklaceSilverUnlocked = false;
  bool fishnecklaceGoldUnlocked = false;
  bool candyCornNecklaceUnlocked = false;
  bool spiderWebNecklaceUnlocked = false;
  bool christmasLightsNecklaceUnlocked = false;
  bool christmasWreathNecklaceUnlocked = false;
};

}  // namespace game

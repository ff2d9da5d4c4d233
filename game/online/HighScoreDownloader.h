// HighScoreDownloader: the leaderboard browser's component, and the lender
// of the request hash function to every online component (they call
// SHA256String through the reference they hold). It sits on the object
// that carries DataController and CheckInternetConnection.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace game {

class HighScoreDownloader : public engine::Component {
 public:
  HighScoreDownloader();

  std::string secretKey;   // signs getLeaderboardScoresByPage.php
  std::string secretKey2;  // signs getLeaderboardRankOneScore.php

  // The 64-character lower-case hexadecimal SHA-256 of the text's UTF-8
  // bytes: the request hash of a request's concatenated values and secret.
  // Reads no state of the component.
  std::string SHA256String(const std::string& strToEncrypt) const;
};

}  // namespace game

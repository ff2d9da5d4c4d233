#include "game/online/HighScoreDownloader.h"

#include "game/online/ServerRequest.h"
#include "protocol/RequestHash.h"

namespace game {

HighScoreDownloader::HighScoreDownloader()
    : secretKey(BuildSecret(protocol::Endpoint::kGetLeaderboardScoresByPage)),
      secretKey2(BuildSecret(protocol::Endpoint::kGetLeaderboardRankOneScore)) {}

std::string HighScoreDownloader::SHA256String(const std::string& strToEncrypt) const {
  return protocol::Sha256Hex(strToEncrypt);
}

}  // namespace game

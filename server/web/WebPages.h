// The public leaderboard pages and their JSON twin, served by the router on
// the game's own listener:
//
//   /  and /leaderboard?page=N   the all-time board, 50 places a page
//   /player/NAME                 a player's kept scores and the places around the best
//   /search?q=PREFIX             usernames starting with PREFIX (ASCII case ignored)
//   /api/v1/leaderboard?page=N, /api/v1/player/NAME, /api/v1/search?q=PREFIX
//   /static/style.css, /static/comfortaa.ttf, /static/icon.svg
//
// Pages are rendered on the I/O thread from the rank index and small store
// reads, and cached for a second; a commit that changes the leaderboard
// (seen through the user-score cache's generation) makes every cached page
// stale at once. Every answer carries a Content-Security-Policy without
// scripts, nosniff and no-referrer; successful ones an ETag and a short
// Cache-Control, so the front or a CDN can hold them too. Pages have their
// own rate limit per client address. Nothing here shows a client address,
// an export or a treat code: only names, scores, ranks and times.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/endpoints/Endpoint.h"
#include "server/http/RateLimiter.h"
#include "server/web/Views.h"

namespace server::web {

struct WebSettings {
  double ratePerSecond = 10;  // 0: no limit
  double rateBurst = 60;
  std::filesystem::path font;  // the TTF served as /static/comfortaa.ttf
};

// The board's page as a whole HTML document and as JSON.
std::string BoardHtml(const BoardView& view);
std::string BoardJson(const BoardView& view);
// A week's board as a whole HTML document.
std::string WeekHtml(const WeekView& view);

class WebPages {
 public:
  WebPages(EndpointServices& services, const WebSettings& settings);

  // Whether `path` (without the query) is one of the pages.
  static bool Serves(std::string_view path);
  // The answer to a GET of `target` (path and query), or nullopt when its
  // path is not one of the pages.
  std::optional<Answer> Serve(std::string_view target, const std::string& clientAddress);

 private:
  struct Cached {
    Answer answer;
    std::uint64_t generation = 0;
    std::chrono::steady_clock::time_point at;
  };
  Answer Render(std::string_view path, std::string_view query);
  engine::Result<std::int64_t> Players();

  EndpointServices& services_;
  RateLimiter limiter_;
  // A board that cannot be read is seen by every page request: one line a minute.
  ops::LogThrottle unavailableLog_{"pages"};
  std::string font_;  // empty when the file could not be read

  std::mutex mutex_;
  std::unordered_map<std::string, Cached> cache_;
  std::int64_t players_ = 0;
  std::uint64_t playersGeneration_ = 0;
  std::chrono::steady_clock::time_point playersAt_;
  bool playersKnown_ = false;
};

}  // namespace server::web

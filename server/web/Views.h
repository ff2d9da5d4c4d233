// What the public pages show, read from the rank index and the store. The
// HTML pages and the JSON API render the same views, so they cannot
// disagree. Each read is a few O(log n) index calls and at most two small
// store reads; failures come back as errors (the page says the board cannot
// be read now).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Result.h"
#include "server/rank/RankIndex.h"
#include "server/rank/WeekBoards.h"
#include "server/store/Store.h"

namespace server::web {

inline constexpr int kBoardPageSize = 50;
inline constexpr int kAroundEachSide = 5;
inline constexpr int kSearchLimit = 20;
// Weeks the archive lists at most (ten years).
inline constexpr int kArchiveLimit = 530;

// One place on a board. Equal scores share a rank: 1 + the number of kept
// scores strictly greater.
struct BoardRow {
  std::int64_t rank = 0;
  std::string username;
  double score = 0;
  Millis reachedMs = 0;
  bool self = false;  // the player a player page is about
  UserId user = 0;
  bool verified = false;  // a replay of its run played to it
  bool operator==(const BoardRow&) const = default;
};

struct BoardView {
  std::int64_t page = 1;   // 1-based, after clamping to the last page
  std::int64_t pages = 1;  // at least 1, even for an empty board
  std::int64_t keptScores = 0;
  std::int64_t players = 0;  // registered and not banned
  std::vector<BoardRow> rows;
};

struct PlayerView {
  std::string username;          // as registered
  std::vector<BoardRow> scores;  // the player's kept scores, best first
  std::vector<BoardRow> around;  // the places around the best score
  int week = 0;                  // the current week
  std::optional<BoardRow> weekBest;  // the player's best of it, with its rank there
};

// One week's board: each player's best score reached in that ISO week.
struct WeekView {
  int week = 0;
  Millis startMs = 0;  // Monday 00:00 UTC
  Millis endMs = 0;    // the next Monday 00:00 UTC
  bool current = false;
  bool started = true;       // false for a week still to come
  std::optional<int> previous;  // the week before, when it is a board to show
  std::optional<int> next;      // the week after, when it has started
  std::int64_t page = 1;
  std::int64_t pages = 1;
  std::int64_t players = 0;  // players with a score that week
  std::vector<BoardRow> rows;
};

struct ArchiveView {
  int current = 0;
  std::vector<std::pair<int, std::int64_t>> weeks;  // week, players; newest first
};

struct SearchView {
  std::string query;
  std::vector<std::pair<std::string, double>> results;  // name, best kept score
};

// The page of the all-time board holding `page` (1-based; beyond the end
// means the last page). `players` is the count to show.
engine::Result<BoardView> ReadBoard(const RankIndex& ranks, std::int64_t page, std::int64_t players);
// nullopt when no such player is shown (unknown or banned).
// With `weeks`, also the player's best of the current week.
engine::Result<std::optional<PlayerView>> ReadPlayer(Store& store, const RankIndex& ranks, std::string_view name,
                                                     WeekBoards* weeks = nullptr);
// The page of `week`'s board holding `page` (clamped as the all-time one).
engine::Result<WeekView> ReadWeek(WeekBoards& weeks, int week, std::int64_t page);
engine::Result<ArchiveView> ReadArchive(WeekBoards& weeks);
engine::Result<SearchView> ReadSearch(Store& store, std::string_view prefix);
// Marks the rows whose score a replay of its run verified.
engine::Result<bool> MarkVerified(Store& store, std::vector<BoardRow>& rows);

// Ranks for `rows` read from 0-based position `offset`, given the rank of
// the first row: a row whose score differs from the row before it has every
// row before it above, so its rank is its position + 1.
std::vector<BoardRow> RankRows(const std::vector<PageRow>& rows, std::int64_t offset, std::int64_t firstRank);

}  // namespace server::web

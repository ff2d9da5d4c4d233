/*
 * Builds the views from index and store reads, turning the first error into the result's error.
 * Board pages follow one path: count, clamp the page number, read the rows at its offset, ask the
 * index for the first row's rank, and let RankRows derive the others. A player view ranks the
 * player's kept scores and then cuts a slice of the board around the best one. Nothing is shared
 * between calls. Board rows carry the user id, which MarkVerified needs in order to ask the store
 * about them afterwards.
 */
#include "server/web/Views.h"

#include <algorithm>

#include "server/IsoWeek.h"

namespace server::web {
namespace {

// How far past the best score's rank a player page looks for the player's
// own row among equal scores.
constexpr int kTieWindow = 64;

template <class T>
engine::Result<T> Fail(const std::string& why) {
  return engine::Result<T>::Error(why);
}

}  // namespace

// Only the first row needs a rank from outside, since its ties may begin on an earlier page. With
// offset 50, firstRank 49 and scores 70, 70, 60 the ranks are 49, 49 and 50 + 2 + 1 = 53.
std::vector<BoardRow> RankRows(const std::vector<PageRow>& rows, std::int64_t offset, std::int64_t firstRank) {
  std::vector<BoardRow> out;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::int64_t rank = firstRank;
    if (i > 0) {
      rank = rows[i].score == rows[i - 1].score ? out.back().rank : offset + static_cast<std::int64_t>(i) + 1;
    }
    out.push_back(BoardRow{rank, rows[i].username, rows[i].score, rows[i].reachedMs, false, rows[i].user});
  }
  return out;
}

namespace {

// Rows from `offset` with their ranks.
engine::Result<std::vector<BoardRow>> RankedPage(const RankIndex& ranks, std::int64_t offset, int count,
                                                 std::vector<PageRow>* raw = nullptr) {
  using R = engine::Result<std::vector<BoardRow>>;
  auto page = ranks.Page(offset, count);
  if (!page) return Fail<std::vector<BoardRow>>(page.error());
  auto& rows = page.value().rows;
  if (rows.empty()) return R::Ok({});
  auto first = ranks.RankOf(rows.front().score);
  if (!first) return Fail<std::vector<BoardRow>>(first.error());
  auto ranked = RankRows(rows, offset, first.value());
  // RankRows has copied what it needs, so the rows can be moved out now; moving them earlier would
  // leave it nothing to rank.
  if (raw) *raw = std::move(rows);
  return R::Ok(std::move(ranked));
}

}  // namespace

engine::Result<BoardView> ReadBoard(const RankIndex& ranks, std::int64_t page, std::int64_t players) {
  auto count = ranks.Count();
  if (!count) return Fail<BoardView>(count.error());
  BoardView view;
  view.keptScores = count.value();
  view.players = players;
  // Rounds up: 101 scores give 150 / 50 = 3 pages, and none gives 0, raised to 1.
  view.pages = std::max<std::int64_t>(1, (view.keptScores + kBoardPageSize - 1) / kBoardPageSize);
  // Clamping first also keeps the offset below from overflowing for a huge page number.
  view.page = std::clamp<std::int64_t>(page, 1, view.pages);
  auto rows = RankedPage(ranks, (view.page - 1) * kBoardPageSize, kBoardPageSize);
  if (!rows) return Fail<BoardView>(rows.error());
  view.rows = std::move(rows).value();
  return engine::Result<BoardView>::Ok(std::move(view));
}

engine::Result<std::optional<PlayerView>> ReadPlayer(Store& store, const RankIndex& ranks, std::string_view name,
                                                     WeekBoards* weeks) {
  using R = engine::Result<std::optional<PlayerView>>;
  auto found = store.FindUserScores(name);
  if (!found) return Fail<std::optional<PlayerView>>(found.error());
  if (!found.value().found || found.value().banned) return R::Ok(std::nullopt);
  auto user = store.LoadUserLeaderboard(found.value().id);
  if (!user) return Fail<std::optional<PlayerView>>(user.error());
  // The leaderboard is a second read, so the player may have gone or been banned since the first.
  if (!user.value().found || user.value().banned) return R::Ok(std::nullopt);

  PlayerView view;
  view.username = user.value().name;
  if (weeks) {
    view.week = weeks->CurrentWeek();
    auto best = weeks->EntryOf(view.week, found.value().id);
    if (!best) return Fail<std::optional<PlayerView>>(best.error());
    if (best.value()) {
      auto rank = weeks->RankOf(view.week, best.value()->score);
      if (!rank) return Fail<std::optional<PlayerView>>(rank.error());
      view.weekBest = BoardRow{rank.value(), view.username, best.value()->score, best.value()->reachedMs, true};
    }
  }
  std::vector<KeptScore> kept = user.value().scores;
  // Best first, then earliest reached, then lowest id; the code below takes kept[0] as the best
  // score.
  std::sort(kept.begin(), kept.end(), [](const KeptScore& a, const KeptScore& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.reachedMs != b.reachedMs) return a.reachedMs < b.reachedMs;
    return a.id < b.id;
  });
  // Returns before own.value()[0] is read, which needs at least one score; the week's best is
  // still in the view.
  if (kept.empty()) return R::Ok(std::move(view));

  std::vector<double> scores;
  for (const KeptScore& k : kept) scores.push_back(k.score);
  auto own = ranks.RanksOf(scores);
  if (!own) return Fail<std::optional<PlayerView>>(own.error());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    view.scores.push_back(
        BoardRow{own.value()[i], view.username, kept[i].score, kept[i].reachedMs, true, found.value().id});
  }

  // The best score's own row: among equal scores it may sit below its rank.
  const std::int64_t bestPosition = own.value()[0] - 1;
  // Rank 12 is position 11, so reading starts at 6 and asks for 5 + 5 + 1 + 64 = 75 rows; rank 3
  // starts at 0.
  const std::int64_t start = std::max<std::int64_t>(0, bestPosition - kAroundEachSide);
  std::vector<PageRow> raw;
  auto rows = RankedPage(ranks, start, static_cast<int>(bestPosition - start) + kAroundEachSide + 1 + kTieWindow, &raw);
  if (!rows) return Fail<std::optional<PlayerView>>(rows.error());
  auto& ranked = rows.value();
  // The fallback when the own row is not in the window: the place its rank names, held inside the
  // rows read.
  std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(bestPosition - start), ranked.empty() ? 0 : ranked.size() - 1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i].user == found.value().id && raw[i].score == kept[0].score) {
      at = i;
      break;
    }
  }
  if (!ranked.empty()) {
    // The comparison comes first because at is unsigned and would wrap; at = 2 gives rows 0 to 7.
    const std::size_t from = at >= kAroundEachSide ? at - kAroundEachSide : 0;
    const std::size_t to = std::min(ranked.size(), at + kAroundEachSide + 1);
    for (std::size_t i = from; i < to; ++i) {
      BoardRow row = ranked[i];
      row.self = i == at;
      view.around.push_back(std::move(row));
    }
  }
  return R::Ok(std::move(view));
}

engine::Result<WeekView> ReadWeek(WeekBoards& weeks, int week, std::int64_t page) {
  WeekView view;
  const int current = weeks.CurrentWeek();
  view.week = week;
  view.startMs = WeekStartMs(week);
  view.endMs = view.startMs + kMillisPerWeek;
  view.current = week == current;
  view.started = week <= current;
  view.previous = PreviousWeek(week);
  // A past week has a next one; the current and future weeks get none, so this link never leads to
  // a week that has not started.
  if (week < current) view.next = WeekOf(view.endMs);
  // Asks for no rows, only the total, which the clamp needs before the offset is known.
  auto first = weeks.Page(week, 0, 0);
  if (!first) return Fail<WeekView>(first.error());
  view.players = first.value().total;
  view.pages = std::max<std::int64_t>(1, (view.players + kBoardPageSize - 1) / kBoardPageSize);
  view.page = std::clamp<std::int64_t>(page, 1, view.pages);
  const std::int64_t offset = (view.page - 1) * kBoardPageSize;
  auto rows = weeks.Page(week, offset, kBoardPageSize);
  if (!rows) return Fail<WeekView>(rows.error());
  if (!rows.value().rows.empty()) {
    auto firstRank = weeks.RankOf(week, rows.value().rows.front().score);
    if (!firstRank) return Fail<WeekView>(firstRank.error());
    view.rows = RankRows(rows.value().rows, offset, firstRank.value());
  }
  return engine::Result<WeekView>::Ok(std::move(view));
}

engine::Result<ArchiveView> ReadArchive(WeekBoards& weeks) {
  ArchiveView view;
  view.current = weeks.CurrentWeek();
  auto listed = weeks.Archive(kArchiveLimit);
  if (!listed) return Fail<ArchiveView>(listed.error());
  view.weeks = std::move(listed).value();
  return engine::Result<ArchiveView>::Ok(std::move(view));
}

engine::Result<SearchView> ReadSearch(Store& store, std::string_view prefix) {
  SearchView view;
  view.query = std::string(prefix);
  // An empty prefix is answered without a store read.
  if (prefix.empty()) return engine::Result<SearchView>::Ok(std::move(view));
  auto found = store.SearchUsers(prefix, kSearchLimit);
  if (!found) return Fail<SearchView>(found.error());
  view.results = std::move(found).value();
  return engine::Result<SearchView>::Ok(std::move(view));
}

engine::Result<bool> MarkVerified(Store& store, std::vector<BoardRow>& rows) {
  std::vector<std::pair<UserId, double>> asked;
  for (const BoardRow& r : rows) asked.emplace_back(r.user, r.score);
  auto verified = store.VerifiedScores(asked);
  if (!verified) return Fail<bool>(verified.error());
  // Answers match rows by position; a row without an answer keeps its flag.
  for (std::size_t i = 0; i < rows.size() && i < verified.value().size(); ++i) rows[i].verified = verified.value()[i];
  return engine::Result<bool>::Ok(true);
}

}  // namespace server::web

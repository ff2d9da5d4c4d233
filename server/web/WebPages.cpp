/*
 * Turns a request target into a finished Answer, as HTML or, under /api/v1/, as JSON. Serve turns
 * away paths that are not its own, hands out the built-in files, then applies the rate limit,
 * looks in the cache and calls Render on a miss. Render parses the path and query, reads a view,
 * marks verified rows where the view has them and passes it to the matching writer. The writers go
 * from a view to text and share no state. The cache and the player count outlive a call; mutex_
 * guards them and is not held during store or index reads.
 */
#include "server/web/WebPages.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include "protocol/Query.h"
#include "protocol/TextForms.h"
#include "protocol/ValueForms.h"
#include "server/IsoWeek.h"
#include "server/ServerLog.h"
#include "server/web/Assets.h"
#include "server/web/Escape.h"
#include "server/web/Views.h"

namespace server::web {
namespace {

using namespace std::chrono_literals;

// The longest a cached answer or player count is reused, even when no generation has changed.
constexpr auto kCacheLifetime = 1s;
constexpr std::size_t kMaxCached = 4096;
constexpr std::size_t kMaxNameLength = protocol::kUsernameMaxLength;

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kJson = "application/json; charset=utf-8";
// No script of any kind, nothing from elsewhere, no framing.
constexpr std::string_view kPolicy =
    "default-src 'none'; style-src 'self'; font-src 'self'; img-src 'self'; form-action 'self'; "
    "base-uri 'none'; frame-ancestors 'none'";

// The quotes are part of the tag, as HTTP requires. With 16 hex digits and the terminator they
// take 19 bytes of buf. Equal bodies give equal tags, since a tag depends on nothing but the body.
std::string ETagOf(std::string_view body) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
  for (unsigned char c : body) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "\"%016llx\"", static_cast<unsigned long long>(h));
  return buf;
}

// The one place answers are built here, so each carries the same policy headers, errors included.
Answer Make(int status, std::string_view type, std::string body, std::string_view cacheControl) {
  Answer a{status, std::move(body), std::string(type), {}};
  a.headers = {{"Content-Security-Policy", std::string(kPolicy)},
               {"X-Content-Type-Options", "nosniff"},
               {"Referrer-Policy", "no-referrer"},
               {"Cache-Control", std::string(cacheControl)}};
  if (status == 200) a.headers.emplace_back("ETag", ETagOf(a.body));
  return a;
}

std::string Score(double score) { return EscapeHtml(protocol::FormatDouble(score)); }
std::string Num(std::int64_t n) { return std::to_string(n); }
// Already escaped for a quoted attribute, so callers must not escape the result again.
std::string PlayerHref(std::string_view name) { return "/player/" + EscapeHtml(name); }

// --- HTML -----------------------------------------------------------------

std::string SearchForm(std::string_view value, std::string_view cls = "search") {
  return "<form class=\"" + std::string(cls) +
         "\" action=\"/search\" method=\"get\" role=\"search\">"
         "<input name=\"q\" value=\"" +
         EscapeHtml(value) +
         "\" maxlength=\"20\" placeholder=\"Find a player\" aria-label=\"Username\" autocomplete=\"off\">"
         "<button type=\"submit\">Search</button></form>";
}

// Wraps a page body in the shared frame. Title and query are plain text and escaped here, so
// callers pass a raw username; body is inserted as it is and must be finished HTML with its own
// values already escaped.
std::string Document(std::string_view title, std::string_view body, std::string_view query = {}) {
  std::string out;
  out.reserve(body.size() + 1024);
  out += "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>";
  out += EscapeHtml(title);
  out += " · Lunadrift</title><link rel=\"stylesheet\" href=\"/static/style.css\">"
         "<link rel=\"icon\" href=\"/static/icon.svg\" type=\"image/svg+xml\"></head>\n<body>"
         "<header class=\"top\"><a class=\"brand\" href=\"/\">Luna<span>drift</span></a>";
  out += SearchForm(query);
  out += "</header>\n<main>";
  out += body;
  out += "</main>\n<footer>Scores as the game uploads them · &#10003; its run was played again to it · times in UTC</footer></body></html>\n";
  return out;
}

std::string TimeCell(Millis ms) {
  return "<td class=\"when\"><time datetime=\"" + IsoTime(ms) + "\">" + ShownTime(ms) + "</time></td>";
}

// Without names the name column goes and so does the highlight: a player's own score list has self
// set on every row, and marking them all would say nothing.
std::string BoardTable(const std::vector<BoardRow>& rows, bool withNames) {
  std::string out = "<table class=\"board\"><thead><tr><th class=\"rank\">Rank</th>";
  out += withNames ? "<th class=\"name\">Player</th>" : "";
  out += "<th class=\"score\">Score</th><th class=\"when\">Reached</th></tr></thead><tbody>";
  for (const BoardRow& r : rows) {
    out += r.self && withNames ? "<tr class=\"me\">" : "<tr>";
    out += "<td class=\"rank\">" + Num(r.rank) + "</td>";
    if (withNames) {
      out += "<td class=\"name\"><a href=\"" + PlayerHref(r.username) + "\">" + EscapeHtml(r.username) + "</a></td>";
    }
    out += "<td class=\"score\">" + Score(r.score) +
           (r.verified ? "<span class=\"verified\" title=\"Verified: its run was played again\">&#10003;</span>" : "") +
           "</td>" + TimeCell(r.reachedMs) + "</tr>";
  }
  out += "</tbody></table>";
  return out;
}

// The boards' tabs; `on` is the one shown ("all", "week", "weeks").
std::string Tabs(std::string_view on) {
  auto tab = [&](std::string_view key, std::string_view href, std::string_view text) {
    return "<a href=\"" + std::string(href) + "\"" + (key == on ? " aria-current=\"page\"" : "") + ">" +
           std::string(text) + "</a>";
  };
  return "<nav class=\"tabs\" aria-label=\"Boards\">" + tab("all", "/leaderboard", "All time") +
         tab("week", "/leaderboard/week", "This week") + tab("weeks", "/leaderboard/weeks", "Past weeks") + "</nav>";
}

std::string Count(std::int64_t n, std::string_view one, std::string_view many) {
  return Num(n) + " " + std::string(n == 1 ? one : many);
}

// "4 Jan – 10 Jan 2027": the days of a week, from its first to its last.
std::string WeekDays(Millis start) {
  // Cuts the fields out of the ISO text by position: year at 0, month at 5, day at 8; stoi drops a
  // leading zero. It needs a full text, since substr throws when the start lies past the end of an
  // empty one.
  auto day = [](Millis ms, bool withYear) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string iso = IsoTime(ms);  // 2027-01-04T...
    const int month = std::stoi(iso.substr(5, 2));
    // Month 1 gives 12 % 12 = 0 and month 12 gives 23 % 12 = 11, so the index stays in the table.
    std::string out = std::to_string(std::stoi(iso.substr(8, 2))) + " " + kMonths[(month + 11) % 12];
    if (withYear) out += " " + iso.substr(0, 4);
    return out;
  };
  // The last day starts six days after the first; adding the full week would name the next Monday.
  const Millis last = start + kMillisPerWeek - kMillisPerDay;
  // The first day shows its year only when the years differ, as in 28 Dec 2026 – 3 Jan 2027.
  return day(start, IsoTime(start).substr(0, 4) != IsoTime(last).substr(0, 4)) + " – " + day(last, true);
}

// The current week is linked without its name, so that address goes on meaning the current week
// after the week turns. Page 1 is left out too. A past week's page 3 gives ?week=2027-W01 and then
// page=3, joined by an escaped ampersand because the text goes into an href.
std::string WeekHref(int week, std::int64_t page, bool current) {
  std::string href = "/leaderboard/week";
  std::string sep = "?";
  if (!current) {
    href += "?week=" + WeekText(week);
    sep = "&amp;";
  }
  if (page > 1) href += sep + "page=" + Num(page);
  return href;
}

std::string Paging(std::int64_t page, std::int64_t pages, const std::function<std::string(std::int64_t)>& href) {
  // href is called only for a link that is on, so it never gets page 0 or a page past the last.
  auto link = [&](std::int64_t to, std::string_view rel, std::string_view text, bool on) {
    if (!on) return "<span class=\"off\">" + std::string(text) + "</span>";
    return "<a rel=\"" + std::string(rel) + "\" href=\"" + href(to) + "\">" + std::string(text) + "</a>";
  };
  return "<nav class=\"paging\" aria-label=\"Pages\">" + link(page - 1, "prev", "Previous", page > 1) +
         "<span class=\"where\">Page " + Num(page) + " of " + Num(pages) + "</span>" +
         link(page + 1, "next", "Next", page < pages) + "</nav>";
}

}  // namespace

std::string BoardHtml(const BoardView& v) {
  std::string body = Tabs("all") + "<h1>Leaderboard</h1><p class=\"totals\">" + Count(v.players, "player", "players") +
                     " · " + Count(v.keptScores, "kept score", "kept scores") + "</p>";
  if (v.rows.empty()) {
    body += "<p class=\"note\">No scores yet: be the first.</p>";
  } else {
    body += BoardTable(v.rows, true);
  }
  body += Paging(v.page, v.pages, [](std::int64_t to) { return "/leaderboard?page=" + Num(to); });
  return Document(v.page == 1 ? "Leaderboard" : "Leaderboard, page " + Num(v.page), body);
}

// A past or future week lights the Past weeks tab and is named in the heading; the current one is
// called This week and also shows when it ends.
std::string WeekHtml(const WeekView& v) {
  const std::string name = WeekText(v.week);
  std::string body = Tabs(v.current ? "week" : "weeks");
  body += "<h1>" + std::string(v.current ? "This week" : "Week " + name) + "</h1><p class=\"totals\">";
  body += (v.current ? name + " · " : std::string()) + WeekDays(v.startMs) + " · ";
  if (v.current) {
    body += "ends <time datetime=\"" + IsoTime(v.endMs) + "\">" + ShownTime(v.endMs) + "</time> · ";
  }
  body += Count(v.players, "player", "players") + "</p>";
  // Tested before the empty case, since a week still to come would normally be empty too and would
  // get the text meant for a past week.
  if (!v.started) {
    body += "<p class=\"note\">This week has not started yet.</p>";
  } else if (v.rows.empty()) {
    body += "<p class=\"note\">" + std::string(v.current ? "No scores this week yet: be the first." : "No scores that week.") +
            "</p>";
  } else {
    body += BoardTable(v.rows, true);
  }
  if (v.pages > 1) {
    body += Paging(v.page, v.pages, [&](std::int64_t to) { return WeekHref(v.week, to, v.current); });
  }
  body += "<nav class=\"paging\" aria-label=\"Weeks\">";
  // These links always name the week, even when the next one is the current week; ReadWeek finds
  // out by comparison whether it is. An empty span stands in for a missing link so the nav keeps
  // three items.
  body += v.previous ? "<a rel=\"prev\" href=\"" + WeekHref(*v.previous, 1, false) + "\">" + WeekText(*v.previous) + "</a>"
                     : "<span class=\"off\"></span>";
  body += "<a href=\"/leaderboard/weeks\">All weeks</a>";
  body += v.next ? "<a rel=\"next\" href=\"" + WeekHref(*v.next, 1, false) + "\">" + WeekText(*v.next) + "</a>"
                 : "<span class=\"off\"></span>";
  body += "</nav>";
  return Document(v.current ? "This week" : "Week " + name, body);
}

namespace {

// ReadPlayer sorts scores best first, so front() holds the best score and its rank. The early
// return for an empty list keeps front() valid and also leaves out the week's rank.
std::string PlayerHtml(const PlayerView& v) {
  std::string body = "<h1>" + EscapeHtml(v.username) + "</h1>";
  if (v.scores.empty()) {
    body += "<p class=\"note\">No kept scores yet.</p>";
    return Document(v.username, body);
  }
  body += "<ul class=\"facts\"><li>All-time rank<b class=\"rank\">" + Num(v.scores.front().rank) +
          "</b></li><li>Best score<b class=\"best\">" + Score(v.scores.front().score) + "</b></li><li>Kept scores<b>" +
          Num(static_cast<std::int64_t>(v.scores.size())) + "</b></li>";
  // Week 0 means the view was read without week boards, so no fact is shown; a dash means there is
  // a week but the player has no score in it.
  if (v.week != 0) {
    body += "<li>Rank this week<b class=\"week-rank\">" +
            (v.weekBest ? Num(v.weekBest->rank) : std::string("–")) + "</b></li>";
  }
  body += "</ul>";
  body += "<h2>Around the best score</h2>" + BoardTable(v.around, true);
  body += "<h2>Kept scores</h2>" + BoardTable(v.scores, false);
  return Document(v.username, body);
}

std::string ArchiveHtml(const ArchiveView& v) {
  std::string body = Tabs("weeks") + "<h1>Past weeks</h1>";
  body += "<p class=\"totals\">Each week's board holds every player's best score reached that week (Monday to Sunday, UTC).</p>";
  if (v.weeks.empty()) {
    body += "<p class=\"note\">No weeks yet.</p>";
  } else {
    body += "<ul class=\"weeks\">";
    for (const auto& [week, players] : v.weeks) {
      body += "<li><a href=\"" + WeekHref(week, 1, week == v.current) + "\">" + WeekText(week) +
              (week == v.current ? " (this week)" : "") + "</a><span class=\"dates\">" + WeekDays(WeekStartMs(week)) +
              "</span><span class=\"players\">" + Count(players, "player", "players") + "</span></li>";
    }
    body += "</ul>";
  }
  return Document("Past weeks", body);
}

std::string SearchHtml(const SearchView& v) {
  // The header's box holds the query: one search box on this page.
  std::string body = "<h1>Find a player</h1>";
  if (v.query.empty()) {
    body += "<p class=\"note\">Type the start of a name in the box above.</p>";
  } else {
    if (v.results.empty()) {
      body += "<p class=\"note\">No player's name starts with “" + EscapeHtml(v.query) + "”.</p>";
    } else {
      body += "<ul class=\"results\">";
      for (const auto& [name, best] : v.results) {
        body += "<li><a href=\"" + PlayerHref(name) + "\">" + EscapeHtml(name) + "</a><span class=\"score\">" +
                Score(best) + "</span></li>";
      }
      body += "</ul>";
    }
  }
  return Document(v.query.empty() ? "Find a player" : "Players starting with " + v.query, body, v.query);
}

std::string MessageHtml(std::string_view title, std::string_view text, bool withSearch) {
  std::string body = "<h1>" + EscapeHtml(title) + "</h1><p class=\"note\">" + EscapeHtml(text) + "</p>";
  if (withSearch) body += SearchForm("", "search wide");
  body += "<p><a class=\"button\" href=\"/\">To the leaderboard</a></p>";
  return Document(title, body);
}

// --- JSON -----------------------------------------------------------------

std::string JsonString(std::string_view s) { return "\"" + EscapeJson(s) + "\""; }

// The name is left out of a list that belongs to one player, and self is written only for the rows
// around a player's best score. Times are given twice, as milliseconds and as ISO text.
std::string JsonRow(const BoardRow& r, bool withName, bool withSelf) {
  std::string out = "{\"rank\":" + Num(r.rank);
  if (withName) out += ",\"username\":" + JsonString(r.username);
  out += ",\"score\":" + protocol::FormatDouble(r.score) + ",\"reachedMs\":" + Num(r.reachedMs) +
         ",\"reached\":" + JsonString(IsoTime(r.reachedMs)) + ",\"verified\":" + (r.verified ? "true" : "false");
  if (withSelf) out += std::string(",\"self\":") + (r.self ? "true" : "false");
  return out + "}";
}

std::string JsonRows(const std::vector<BoardRow>& rows, bool withName, bool withSelf) {
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + JsonRow(rows[i], withName, withSelf);
  return out + "]";
}

}  // namespace

std::string BoardJson(const BoardView& v) {
  return "{\"page\":" + Num(v.page) + ",\"pages\":" + Num(v.pages) + ",\"pageSize\":" + Num(kBoardPageSize) +
         ",\"players\":" + Num(v.players) + ",\"keptScores\":" + Num(v.keptScores) +
         ",\"rows\":" + JsonRows(v.rows, true, false) + "}\n";
}

namespace {

// rank and best are always present and null without kept scores. The three week fields are left
// out together when no week boards were read, and weekRank and weekBest are null when the player
// has no score that week. Unlike the HTML, the week is given even without kept scores.
std::string PlayerJson(const PlayerView& v) {
  std::string out = "{\"username\":" + JsonString(v.username);
  if (v.scores.empty()) {
    out += ",\"rank\":null,\"best\":null";
  } else {
    out += ",\"rank\":" + Num(v.scores.front().rank) + ",\"best\":" + protocol::FormatDouble(v.scores.front().score);
  }
  if (v.week != 0) {
    out += ",\"week\":" + JsonString(WeekText(v.week)) + ",\"weekRank\":" +
           (v.weekBest ? Num(v.weekBest->rank) : "null") + ",\"weekBest\":" +
           (v.weekBest ? protocol::FormatDouble(v.weekBest->score) : "null");
  }
  return out + ",\"scores\":" + JsonRows(v.scores, false, false) + ",\"around\":" + JsonRows(v.around, true, true) +
         "}\n";
}

std::string WeekJson(const WeekView& v) {
  auto week = [](const std::optional<int>& w) { return w ? JsonString(WeekText(*w)) : std::string("null"); };
  return "{\"week\":" + JsonString(WeekText(v.week)) + ",\"start\":" + JsonString(IsoTime(v.startMs)) +
         ",\"end\":" + JsonString(IsoTime(v.endMs)) + ",\"current\":" + (v.current ? "true" : "false") +
         ",\"previous\":" + week(v.previous) + ",\"next\":" + week(v.next) + ",\"page\":" + Num(v.page) +
         ",\"pages\":" + Num(v.pages) + ",\"pageSize\":" + Num(kBoardPageSize) + ",\"players\":" + Num(v.players) +
         ",\"rows\":" + JsonRows(v.rows, true, false) + "}\n";
}

std::string ArchiveJson(const ArchiveView& v) {
  std::string out = "{\"current\":" + JsonString(WeekText(v.current)) + ",\"weeks\":[";
  for (std::size_t i = 0; i < v.weeks.size(); ++i) {
    // end is the start of the next week, so the span is half-open: a week's end equals the
    // following week's start.
    const Millis start = WeekStartMs(v.weeks[i].first);
    out += std::string(i ? "," : "") + "{\"week\":" + JsonString(WeekText(v.weeks[i].first)) +
           ",\"start\":" + JsonString(IsoTime(start)) + ",\"end\":" + JsonString(IsoTime(start + kMillisPerWeek)) +
           ",\"players\":" + Num(v.weeks[i].second) + "}";
  }
  return out + "]}\n";
}

std::string SearchJson(const SearchView& v) {
  std::string out = "{\"query\":" + JsonString(v.query) + ",\"results\":[";
  for (std::size_t i = 0; i < v.results.size(); ++i) {
    out += std::string(i ? "," : "") + "{\"username\":" + JsonString(v.results[i].first) +
           ",\"best\":" + protocol::FormatDouble(v.results[i].second) + "}";
  }
  return out + "]}\n";
}

// --- requests -------------------------------------------------------------

// The one value of `name` in the query: nullopt when absent, "\x01" (never
// a valid value) when the query is malformed or repeats the name.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
  auto pairs = protocol::ParseQuery(query);
  // The marker is neither a digit nor a letter, so ParsePage and IsNameText refuse it and the
  // request ends in a 400 instead of quietly using a default.
  if (!pairs) return std::string("\x01");
  std::optional<std::string> value;
  for (auto& [n, v] : *pairs) {
    if (n != name) continue;
    // A second match is refused rather than picking one, so page=1&page=2 is an error.
    if (value) return std::string("\x01");
    value = v;
  }
  return value;
}

// A page number: digits only and at least 1; a number too large to hold
// is past the end, which shows the last page.
std::optional<std::int64_t> ParsePage(const std::optional<std::string>& text) {
  if (!text) return 1;
  const std::string& s = *text;
  if (s.empty() || s.size() > 64) return std::nullopt;
  // from_chars would accept a minus sign and stop at the first other character, so the digits are
  // checked first.
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t page = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), page);
  // Thirty nines do not fit in 64 bits and become the largest value, which ReadBoard and ReadWeek
  // clamp to the last page.
  if (ec == std::errc::result_out_of_range) return INT64_MAX;
  // Zero gets through the digit check and is refused here; 007 is page 7.
  if (ec != std::errc() || end != s.data() + s.size() || page < 1) return std::nullopt;
  return page;
}

bool IsNameText(std::string_view s) {
  return !s.empty() && s.size() <= kMaxNameLength && protocol::AllAsciiLettersOrDigits(s);
}

// name is a view into the path given to Parse, so a Route must not outlive that text.
struct Route {
  enum class Kind { kBoard, kWeek, kWeeks, kPlayer, kSearch, kNone } kind = Kind::kNone;
  bool json = false;
  std::string_view name;  // of a player
};

Route Parse(std::string_view path) {
  Route r;
  if (path.starts_with("/api/v1/")) {
    r.json = true;
    // Removes seven of the eight characters to keep the slash: /api/v1/player/Ann becomes
    // /player/Ann, and cutting eight more leaves Ann.
    path.remove_prefix(7);
  }
  // /api/v1/ alone also becomes /, and the json test keeps it from being the board, so it ends as
  // kNone.
  if ((!r.json && path == "/") || path == "/leaderboard") {
    r.kind = Route::Kind::kBoard;
  } else if (path == "/leaderboard/week") {
    r.kind = Route::Kind::kWeek;
  } else if (path == "/leaderboard/weeks") {
    r.kind = Route::Kind::kWeeks;
  } else if (path.starts_with("/player/")) {
    r.kind = Route::Kind::kPlayer;
    r.name = path.substr(8);
  } else if (path == "/search") {
    r.kind = Route::Kind::kSearch;
  }
  return r;
}

}  // namespace

WebPages::WebPages(EndpointServices& services, const WebSettings& settings)
    : services_(services), limiter_(settings.ratePerSecond, settings.rateBurst) {
  // The font is read whole, once. Failure is not fatal: font_ stays empty, its address gives a 404
  // and a warning is logged.
  std::ifstream in(settings.font, std::ios::binary);
  if (in) font_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (font_.empty()) LogWarning("the pages' font " + settings.font.string() + " cannot be read; they use the browser's");
}

// Three prefixes are claimed whole, so an unknown path under them gets this class's 404; any other
// unknown path makes Serve return nullopt.
bool WebPages::Serves(std::string_view path) {
  return path == "/" || path == "/leaderboard" || path == "/leaderboard/week" || path == "/leaderboard/weeks" ||
         path == "/search" || path.starts_with("/player/") ||
         path.starts_with("/api/v1/") || path.starts_with("/static/");
}

engine::Result<std::int64_t> WebPages::Players() {
  // Read before the store, so a change made during the read leaves an old generation beside the
  // count, and the next call reads again.
  const std::uint64_t generation = services_.userScores.Generation();
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    if (playersKnown_ && playersGeneration_ == generation && now - playersAt_ < kCacheLifetime) {
      return engine::Result<std::int64_t>::Ok(players_);
    }
  }
  // mutex_ is free during the read, so a slow store does not hold up cache lookups; two callers
  // may both read, and the later one to finish is kept.
  auto stats = services_.store.Stats(services_.clock.NowMs());
  if (!stats) return engine::Result<std::int64_t>::Error(stats.error());
  const std::int64_t players = stats.value().users - stats.value().bannedUsers;
  std::lock_guard lock(mutex_);
  players_ = players;
  playersGeneration_ = generation;
  playersAt_ = now;
  playersKnown_ = true;
  return engine::Result<std::int64_t>::Ok(players);
}

std::optional<Answer> WebPages::Serve(std::string_view target, const std::string& clientAddress) {
  const std::size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  if (!Serves(path)) return std::nullopt;
  const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);

  // The built-in files: the same for everyone, held a day by the browser.
  if (path == "/static/style.css") return Make(200, "text/css; charset=utf-8", std::string(kStylesheet), "public, max-age=86400");
  if (path == "/static/icon.svg") return Make(200, "image/svg+xml", std::string(kIconSvg), "public, max-age=86400");
  // These files are answered before the limiter, so a page's own styles and font cost the client
  // nothing. Without a font the path goes on and Render answers 404.
  if (path == "/static/comfortaa.ttf" && !font_.empty()) return Make(200, "font/ttf", font_, "public, max-age=86400");

  const bool json = path.starts_with("/api/");
  const RateLimiter::Verdict verdict = limiter_.Take(clientAddress, services_.clock.NowMs());
  if (verdict != RateLimiter::Verdict::kAllowed) {
    if (verdict == RateLimiter::Verdict::kLimitedFirst) LogWarning("pages' rate limit: refusing " + clientAddress);
    Answer a = json ? Make(429, kJson, "{\"error\":\"too many requests\"}\n", "no-store")
                    : Make(429, kHtml, MessageHtml("Slow down", "Too many pages at once. Try again in a moment.", false),
                           "no-store");
    a.headers.emplace_back("Retry-After", "1");
    return a;
  }

  // Both counters only grow, so their sum changes whenever either does.
  const std::uint64_t generation =
      services_.userScores.Generation() + (services_.weeks ? services_.weeks->Generation() : 0);
  // The whole target, query included, so /leaderboard and /leaderboard?page=1 are cached apart.
  const std::string key(target);
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) {
      // Both tests must hold: the generation catches changed scores, and the age limits reuse when
      // no counter moves. An entry failing either is dropped.
      if (it->second.generation == generation && now - it->second.at < kCacheLifetime) return it->second.answer;
      cache_.erase(it);
    }
  }
  // Rendered without the lock, and with the generation read beforehand: a score arriving meanwhile
  // makes the entry stale at the next lookup rather than hiding behind a new number.
  Answer answer = Render(path, query);
  // Only whole, good answers are kept: an error clears when the cause does.
  if (answer.status == 200 || answer.status == 404) {
    std::lock_guard lock(mutex_);
    if (cache_.size() >= kMaxCached) cache_.clear();
    cache_[key] = Cached{answer, generation, now};
  }
  return answer;
}

// Each case checks its input first, so a bad request costs no board read. Views are read next, and
// text is produced last, once no read is left that could fail.
Answer WebPages::Render(std::string_view path, std::string_view query) {
  const Route route = Parse(path);
  const std::string_view fresh = "public, max-age=5";
  // Only a 200 may be held by browsers, for five seconds; other answers are marked no-store.
  auto html = [&](int status, std::string body) { return Make(status, kHtml, std::move(body), status == 200 ? fresh : "no-store"); };
  auto json = [&](int status, std::string body) { return Make(status, kJson, std::move(body), status == 200 ? fresh : "no-store"); };
  auto problem = [&](int status, std::string_view title, std::string_view text, bool withSearch) {
    if (route.json) return json(status, "{\"error\":" + JsonString(text) + "}\n");
    return html(status, MessageHtml(title, text, withSearch));
  };
  auto unavailable = [&](const std::string& why) {
    // The cause goes to the log and the client gets a general message. Serve does not cache a 503,
    // so the next request tries again.
    unavailableLog_.Warning(why);
    return problem(503, "Not available", "The leaderboard cannot be read right now. Please try again in a moment.", false);
  };

  switch (route.kind) {
    case Route::Kind::kNone:
      return problem(404, "Not found", "There is no page here.", true);
    case Route::Kind::kBoard: {
      const auto page = ParsePage(QueryValue(query, "page"));
      if (!page) return problem(400, "Not a page", "A page is a whole number from 1 on.", false);
      auto players = Players();
      if (!players) return unavailable(players.error());
      auto read = ReadBoard(services_.ranks, *page, players.value());
      if (!read) return unavailable(read.error());
      BoardView view = std::move(read).value();
      if (auto marked = MarkVerified(services_.store, view.rows); !marked) return unavailable(marked.error());
      return route.json ? json(200, BoardJson(view)) : html(200, BoardHtml(view));
    }
    case Route::Kind::kWeek: {
      if (!services_.weeks) return problem(404, "Not found", "There is no page here.", true);
      const auto page = ParsePage(QueryValue(query, "page"));
      if (!page) return problem(400, "Not a page", "A page is a whole number from 1 on.", false);
      const auto weekText = QueryValue(query, "week");
      std::optional<int> week = services_.weeks->CurrentWeek();
      // No week means the current one; text that ParseWeek refuses empties the optional and
      // becomes a 400. A future week is accepted and shown as not started.
      if (weekText) week = ParseWeek(*weekText);
      if (!week) return problem(400, "Not a week", "A week is written like 2027-W01.", false);
      auto read = ReadWeek(*services_.weeks, *week, *page);
      if (!read) return unavailable(read.error());
      WeekView view = std::move(read).value();
      if (auto marked = MarkVerified(services_.store, view.rows); !marked) return unavailable(marked.error());
      return route.json ? json(200, WeekJson(view)) : html(200, WeekHtml(view));
    }
    case Route::Kind::kWeeks: {
      if (!services_.weeks) return problem(404, "Not found", "There is no page here.", true);
      auto view = ReadArchive(*services_.weeks);
      if (!view) return unavailable(view.error());
      return route.json ? json(200, ArchiveJson(view.value())) : html(200, ArchiveHtml(view.value()));
    }
    case Route::Kind::kPlayer: {
      std::optional<PlayerView> player;
      if (IsNameText(route.name)) {
        auto read = ReadPlayer(services_.store, services_.ranks, route.name, services_.weeks);
        if (!read) return unavailable(read.error());
        player = std::move(read).value();
        // Marks both lists with the same code; each pointer is null when there is no player, and
        // that pass is skipped.
        for (auto* rows : {player ? &player->scores : nullptr, player ? &player->around : nullptr}) {
          if (!rows) continue;
          if (auto marked = MarkVerified(services_.store, *rows); !marked) return unavailable(marked.error());
        }
      }
      // Malformed, unknown and banned names end in the same answer, so a ban is not visible from
      // it.
      if (!player) return problem(404, "No such player", "No player has that name. Try a search:", true);
      return route.json ? json(200, PlayerJson(*player)) : html(200, PlayerHtml(*player));
    }
    case Route::Kind::kSearch: {
      const auto q = QueryValue(query, "q");
      // A missing q and an empty one are treated alike and lead to the prompt, not to an error.
      const std::string prefix = q.value_or("");
      if (!prefix.empty() && !IsNameText(prefix)) {
        return problem(400, "Not a name", "Usernames hold only letters and digits, 20 at most.", true);
      }
      auto view = ReadSearch(services_.store, prefix);
      if (!view) return unavailable(view.error());
      return route.json ? json(200, SearchJson(view.value())) : html(200, SearchHtml(view.value()));
    }
  }
  return problem(404, "Not found", "There is no page here.", true);
}

}  // namespace server::web

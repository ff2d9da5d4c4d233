// The public leaderboard pages and their JSON against the real server on
// each back end: ranks with ties, paging, a player's neighbourhood, the
// prefix search, banned players kept out, bad queries, the answers' headers,
// and the pages agreeing with the JSON. The browser test at the end opens
// the same seeded board in headless Chromium.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/server/LiveServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RawHttps.h"

namespace servertest {
namespace {

constexpr std::int64_t kSeedStart = 1799053200000;  // 2027-01-04 09:00 UTC

// 55 players with distinct scores 1010..1550, three more tied at 1250 with
// Player25, TabbyCat with three kept scores (the best, 2000, first on the
// board; 1500 tied with Player50) and a banned Cheater99 above everyone: 61
// kept scores shown, 59 players. Each upload a minute after the one before.
void SeedBoard(ServerProcess& server, Game& game) {
  server.SetClock(kSeedStart);
  auto upload = [&](const std::string& name, double score) {
    server.AdvanceClock(60'000);
    ASSERT_EQ(game.Upload(name, score), "1") << name;
  };
  char name[16];
  for (int i = 1; i <= 55; ++i) {
    std::snprintf(name, sizeof name, "Player%02d", i);
    ASSERT_EQ(game.UserName(name), "1");
    upload(name, 1000 + 10 * i);
  }
  for (const char* tie : {"TieCatOne", "TieCatTwo", "TieCatThree"}) {
    ASSERT_EQ(game.UserName(tie), "1");
    upload(tie, 1250);
  }
  ASSERT_EQ(game.UserName("TabbyCat"), "1");
  for (double s : {900.0, 2000.0, 1500.0}) upload("TabbyCat", s);
  ASSERT_EQ(game.UserName("Cheater99"), "1");
  upload("Cheater99", 999999);
  ASSERT_EQ(server.Admin({"ban", "Cheater99"}).exitCode, 0);
}

struct Row {
  std::string rank, name, score;
  bool self = false;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << r.rank << ' ' << r.name << ' ' << r.score << (r.self ? " (self)" : "");
}

// The rows of the first board table in a page, or of a JSON "rows"/"around"
// array: what a reader of either sees.
std::vector<Row> HtmlRows(const std::string& html, std::size_t table = 0) {
  std::size_t at = 0;
  for (std::size_t i = 0; i <= table; ++i) {
    at = html.find("<table class=\"board\">", at == 0 ? 0 : at + 1);
    if (at == std::string::npos) return {};
  }
  const std::string body = html.substr(at, html.find("</table>", at) - at);
  static const std::regex row(
      R"re(<tr( class="me")?><td class="rank">(\d+)</td><td class="name"><a href="/player/\w+">(\w+)</a></td><td class="score">([0-9.e+]+)</td>)re");
  std::vector<Row> rows;
  for (std::sregex_iterator it(body.begin(), body.end(), row), end; it != end; ++it) {
    rows.push_back(Row{(*it)[2], (*it)[3], (*it)[4], (*it)[1].matched});
  }
  return rows;
}

std::vector<Row> JsonRows(const std::string& json, const std::string& array) {
  const std::size_t at = json.find("\"" + array + "\":[");
  if (at == std::string::npos) return {};
  const std::string body = json.substr(at, json.find(']', at) - at);
  static const std::regex row(
      R"re(\{"rank":(\d+),"username":"(\w+)","score":([0-9.e+]+),"reachedMs":\d+,"reached":"[0-9T:Z-]+"(?:,"verified":(?:true|false))?(,"self":(true|false))?\})re");
  std::vector<Row> rows;
  for (std::sregex_iterator it(body.begin(), body.end(), row), end; it != end; ++it) {
    rows.push_back(Row{(*it)[1], (*it)[2], (*it)[3], (*it)[5] == "true"});
  }
  return rows;
}

std::string Field(const std::string& json, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + name + "\":(\"[^\"]*\"|[^,}\\]]+)"))) return "";
  return m[1];
}

std::string Header(const std::string& raw, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(raw, m, std::regex("\r\n" + name + ": ([^\r]*)\r\n", std::regex::icase))) return "";
  return m[1];
}

class WebPagesTest : public BackendServer {
 protected:
  void SetUp() override {
    BackendServer::SetUp();
    if (HasFatalFailure()) return;
    SeedBoard(server, *game);
    if (HasFatalFailure()) return;
    // The ban reaches the running server at its next admin poll.
    ASSERT_TRUE(Eventually([&] { return Get("/api/v1/leaderboard").body.find("Cheater99") == std::string::npos; }));
  }
  HttpAnswer Get(const std::string& target) { return game->client().Get(target); }
};

TEST_P(WebPagesTest, TheBoardRanksTiesTogetherAndPagesByFifty) {
  const auto first = Get("/api/v1/leaderboard?page=1");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(Field(first.body, "pages"), "2");
  EXPECT_EQ(Field(first.body, "keptScores"), "61");
  EXPECT_EQ(Field(first.body, "players"), "59") << "the banned player is not counted";
  const auto rows = JsonRows(first.body, "rows");
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[0], (Row{"1", "TabbyCat", "2000"}));
  EXPECT_EQ(rows[1], (Row{"2", "Player55", "1550"}));
  EXPECT_EQ(rows[6], (Row{"7", "Player50", "1500"}));
  EXPECT_EQ(rows[7], (Row{"7", "TabbyCat", "1500"}));
  // 1250 is held by Player25 and the three TieCats, in upload order, all at
  // the rank of 1 + the scores above; the next score's rank skips past them.
  const auto tie = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.score == "1250"; });
  ASSERT_NE(tie, rows.end());
  const std::vector<Row> tied(tie, tie + 5);
  EXPECT_EQ(tied, (std::vector<Row>{{"33", "Player25", "1250"}, {"33", "TieCatOne", "1250"},
                                    {"33", "TieCatTwo", "1250"}, {"33", "TieCatThree", "1250"},
                                    {"37", "Player24", "1240"}}));

  const auto last = Get("/api/v1/leaderboard?page=2");
  const auto lastRows = JsonRows(last.body, "rows");
  ASSERT_EQ(lastRows.size(), 11u);
  EXPECT_EQ(lastRows.back(), (Row{"61", "TabbyCat", "900"}));
  EXPECT_EQ(Get("/api/v1/leaderboard?page=99").body, last.body) << "past the end is the last page";
  EXPECT_EQ(Field(Get("/api/v1/leaderboard?page=99999999999999999999999").body, "page"), "2");

  // The pages show the same places as the JSON, with links both ways.
  const auto html = Get("/leaderboard?page=2");
  EXPECT_EQ(HtmlRows(html.body), lastRows);
  EXPECT_NE(html.body.find("href=\"/leaderboard?page=1\""), std::string::npos);
  EXPECT_NE(html.body.find("59 players · 61 kept scores"), std::string::npos);
  EXPECT_EQ(HtmlRows(Get("/").body), rows);
  for (const auto& page : {Get("/").body, html.body, first.body}) {
    EXPECT_EQ(page.find("Cheater99"), std::string::npos);
  }
}

TEST_P(WebPagesTest, APlayerPageShowsTheKeptScoresAndFiveAboveAndBelowTheBest) {
  const auto json = Get("/api/v1/player/player20");
  ASSERT_EQ(json.status, 200) << json.body;
  EXPECT_EQ(Field(json.body, "username"), "\"Player20\"") << "found ignoring case, shown as registered";
  EXPECT_EQ(Field(json.body, "rank"), "41");
  const auto around = JsonRows(json.body, "around");
  ASSERT_EQ(around.size(), 11u);
  EXPECT_EQ(around[5], (Row{"41", "Player20", "1200", true}));
  EXPECT_EQ(around[0], (Row{"33", "TieCatThree", "1250"})) << "the last of the tie block above";
  EXPECT_EQ(around[10], (Row{"46", "Player15", "1150"}));
  const auto html = Get("/player/Player20");
  EXPECT_EQ(HtmlRows(html.body), around);

  // The first on the board has nobody above; every kept score has its rank.
  const auto tabby = Get("/api/v1/player/TabbyCat");
  const auto tabbyAround = JsonRows(tabby.body, "around");
  ASSERT_EQ(tabbyAround.size(), 6u);
  EXPECT_TRUE(tabbyAround[0].self);
  EXPECT_NE(tabby.body.find("\"scores\":[{\"rank\":1,\"score\":2000,"), std::string::npos) << tabby.body;
  EXPECT_NE(tabby.body.find("{\"rank\":7,\"score\":1500,"), std::string::npos);
  EXPECT_NE(tabby.body.find("{\"rank\":61,\"score\":900,"), std::string::npos);

  // A tied player is found inside its tie block.
  const auto tied = JsonRows(Get("/api/v1/player/TieCatThree").body, "around");
  ASSERT_EQ(tied.size(), 11u);
  EXPECT_EQ(tied[5], (Row{"33", "TieCatThree", "1250", true}));

  for (const char* unknown : {"/player/Cheater99", "/player/NobodyHere", "/player/%3Cb%3E", "/player/"}) {
    const auto missing = Get(unknown);
    EXPECT_EQ(missing.status, 404) << unknown;
    EXPECT_NE(missing.body.find("action=\"/search\""), std::string::npos) << "a search box";
    EXPECT_EQ(missing.body.find("<b>"), std::string::npos);
  }
  EXPECT_EQ(Get("/api/v1/player/Cheater99").status, 404);
}

TEST_P(WebPagesTest, SearchIsACaseInsensitivePrefixOfAtMostTwenty) {
  const auto some = Get("/api/v1/search?q=player0");
  ASSERT_EQ(some.status, 200);
  EXPECT_NE(some.body.find("{\"username\":\"Player01\",\"best\":1010}"), std::string::npos) << some.body;
  EXPECT_NE(some.body.find("\"Player09\""), std::string::npos);
  EXPECT_EQ(some.body.find("\"Player10\""), std::string::npos);
  const auto many = Get("/api/v1/search?q=PLAYER");
  EXPECT_EQ(std::count(many.body.begin(), many.body.end(), '{') - 1, 20);
  EXPECT_NE(Get("/search?q=tiecat").body.find("href=\"/player/TieCatTwo\""), std::string::npos);
  EXPECT_EQ(Get("/api/v1/search?q=cheat").body, "{\"query\":\"cheat\",\"results\":[]}\n") << "banned";
  EXPECT_EQ(Get("/search").status, 200) << "the empty form";

  const auto script = Get("/search?q=%3Cscript%3Ealert(1)%3C/script%3E");
  EXPECT_EQ(script.status, 400);
  EXPECT_EQ(script.body.find("<script"), std::string::npos);
}

TEST_P(WebPagesTest, BadPageNumbersAre400AndEveryAnswerCarriesItsPolicies) {
  for (const char* bad : {"/leaderboard?page=-1", "/leaderboard?page=abc", "/leaderboard?page=0",
                          "/leaderboard?page=", "/leaderboard?page=1&page=2", "/api/v1/leaderboard?page=1.5",
                          "/leaderboard?page=%zz"}) {
    const auto answer = Get(bad);
    EXPECT_EQ(answer.status, 400) << bad;
    EXPECT_NE(answer.body.find(std::string(bad).starts_with("/api") ? "\"error\"" : "<h1>"), std::string::npos);
  }

  const std::string page = testsupport::RawHttpsGet(server.port(), "/leaderboard");
  ASSERT_TRUE(page.starts_with("HTTP/1.1 200")) << page.substr(0, 200);
  EXPECT_EQ(Header(page, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(Header(page, "X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(Header(page, "Referrer-Policy"), "no-referrer");
  const std::string policy = Header(page, "Content-Security-Policy");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(policy.find("script-src"), std::string::npos);
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(Header(page, "Cache-Control"), "public, max-age=5");
  const std::string etag = Header(page, "ETag");
  ASSERT_FALSE(etag.empty());
  EXPECT_TRUE(testsupport::RawHttpsGet(server.port(), "/leaderboard", "If-None-Match: " + etag + "\r\n")
                  .starts_with("HTTP/1.1 304"));

  // A change shows at once, not a second later: the cached page is stale.
  server.AdvanceClock(60'000);
  ASSERT_EQ(game->Upload("Player01", 5000), "1");
  EXPECT_EQ(JsonRows(Get("/api/v1/leaderboard").body, "rows")[0], (Row{"1", "Player01", "5000"}));
  EXPECT_TRUE(testsupport::RawHttpsGet(server.port(), "/leaderboard", "If-None-Match: " + etag + "\r\n")
                  .starts_with("HTTP/1.1 200"));

  // The font is the game's file, and nothing else of the disk is served.
  std::ifstream font(LUNADRIFT_SERVER_WEB_FONT, std::ios::binary);
  const std::string fontBytes((std::istreambuf_iterator<char>(font)), std::istreambuf_iterator<char>());
  const auto served = Get("/static/comfortaa.ttf");
  EXPECT_EQ(served.status, 200);
  EXPECT_TRUE(served.body == fontBytes) << "the font file's bytes";
  for (const char* other : {"/static/../../../etc/passwd", "/static/%2e%2e/%2e%2e/etc/passwd", "/static/x.ttf",
                            "/static/"}) {
    EXPECT_EQ(Get(other).status, 404) << other;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, WebPagesTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         testsupport::BackendName);

// Three weeks of uploads: 2027-W01 (a tie at the top, a player whose only
// score there later falls out of the kept ten, a banned player), 2027-W02
// and the current 2027-W03, where a score below the kept ten still counts.
class WeekBoardTest : public BackendServer {
 protected:
  static constexpr std::int64_t kWeek = 7 * 86'400'000LL;
  void SetUp() override {
    BackendServer::SetUp();
    if (HasFatalFailure()) return;
    server.SetClock(kSeedStart);
    for (const char* name : {"AdaCat1", "BobCat", "CyanCat", "DeeCat1", "FigCat1"}) ASSERT_EQ(game->UserName(name), "1");
    Upload("AdaCat1", 100);
    Upload("AdaCat1", 200);
    Upload("BobCat", 300);
    Upload("CyanCat", 300);
    Upload("FigCat1", 10);
    Upload("DeeCat1", 999);
    ASSERT_EQ(server.Admin({"ban", "DeeCat1"}).exitCode, 0);
    server.SetClock(kSeedStart + kWeek);
    for (int i = 0; i < 10; ++i) Upload("FigCat1", 1000 + i);
    Upload("AdaCat1", 50);
    server.SetClock(kSeedStart + 2 * kWeek);
    Upload("FigCat1", 500, "-1");
    ASSERT_TRUE(Eventually([&] { return Get("/api/v1/leaderboard/week?week=2027-W01").body.find("DeeCat1") == std::string::npos; }));
  }
  void Upload(const std::string& name, double score, const std::string& answer = "1") {
    server.AdvanceClock(60'000);
    ASSERT_EQ(game->Upload(name, score), answer) << name << " " << score;
  }
  HttpAnswer Get(const std::string& target) { return game->client().Get(target); }
  std::vector<Row> WeekRows(const std::string& week) {
    return JsonRows(Get("/api/v1/leaderboard/week?week=" + week).body, "rows");
  }
  const std::vector<Row> firstWeek = {{"1", "BobCat", "300"}, {"1", "CyanCat", "300"}, {"3", "AdaCat1", "200"}, {"4", "FigCat1", "10"}};
};

TEST_P(WeekBoardTest, EachWeekRanksEveryPlayersBestOfThatWeek) {
  const auto current = Get("/api/v1/leaderboard/week");
  ASSERT_EQ(current.status, 200) << current.body;
  EXPECT_EQ(Field(current.body, "week"), "\"2027-W03\"");
  EXPECT_EQ(Field(current.body, "current"), "true");
  EXPECT_EQ(Field(current.body, "end"), "\"2027-01-25T00:00:00Z\"");
  EXPECT_EQ(Field(current.body, "previous"), "\"2027-W02\"");
  EXPECT_EQ(Field(current.body, "next"), "null");
  EXPECT_EQ(JsonRows(current.body, "rows"), (std::vector<Row>{{"1", "FigCat1", "500"}})) << "not kept, still this week's best";

  // Fig's 10 fell out of the kept ten in the second week; the first week's
  // board keeps it. The banned player is on no board.
  EXPECT_EQ(WeekRows("2027-W01"), firstWeek);
  EXPECT_EQ(WeekRows("2027-W02"), (std::vector<Row>{{"1", "FigCat1", "1009"}, {"2", "AdaCat1", "50"}}));
  const auto first = Get("/leaderboard/week?week=2027-W01");
  EXPECT_EQ(HtmlRows(first.body), firstWeek) << "the page shows what the JSON says";
  EXPECT_EQ(first.body.find("DeeCat1"), std::string::npos);
  EXPECT_NE(first.body.find("href=\"/leaderboard/week?week=2027-W02\""), std::string::npos);
  const auto page = Get("/leaderboard/week");
  EXPECT_NE(page.body.find("ends <time datetime=\"2027-01-25T00:00:00Z\">2027-01-25 00:00 UTC</time>"),
            std::string::npos)
      << page.body;
  EXPECT_EQ(HtmlRows(page.body), (std::vector<Row>{{"1", "FigCat1", "500"}}));

  const auto archive = Get("/api/v1/leaderboard/weeks");
  EXPECT_NE(archive.body.find("{\"week\":\"2027-W03\",\"start\":\"2027-01-18T00:00:00Z\",\"end\":\"2027-01-25T00:00:00Z\","
                              "\"players\":1},{\"week\":\"2027-W02\",\"start\":\"2027-01-11T00:00:00Z\",\"end\":"
                              "\"2027-01-18T00:00:00Z\",\"players\":2},{\"week\":\"2027-W01\""),
            std::string::npos)
      << archive.body;
  EXPECT_NE(Get("/leaderboard/weeks").body.find("href=\"/leaderboard/week?week=2027-W01\""), std::string::npos);

  const auto fig = Get("/api/v1/player/FigCat1");
  EXPECT_EQ(Field(fig.body, "weekRank"), "1");
  EXPECT_EQ(Field(fig.body, "weekBest"), "500");
  EXPECT_EQ(Field(Get("/api/v1/player/AdaCat1").body, "weekRank"), "null");
  EXPECT_NE(Get("/player/FigCat1").body.find("<b class=\"week-rank\">1</b>"), std::string::npos);

  const auto future = Get("/api/v1/leaderboard/week?week=2027-W10");
  EXPECT_EQ(future.status, 200);
  EXPECT_EQ(Field(future.body, "players"), "0");
  for (const char* bad : {"?week=2027-W53", "?week=2027-W00", "?week=2027-01", "?week=", "?week=2027-W01&week=2027-W02",
                          "?page=0", "?week=%3Cb%3E"}) {
    const auto answer = Get(std::string("/leaderboard/week") + bad);
    EXPECT_EQ(answer.status, 400) << bad;
    EXPECT_EQ(answer.body.find("<b>"), std::string::npos);
  }
}

TEST_P(WeekBoardTest, BansRestartsAndOldWeeksKeepTheBoardsRight) {
  // A ban takes the player off the live weeks at the server's next admin
  // poll; lifting it puts the player back.
  ASSERT_EQ(server.Admin({"ban", "AdaCat1"}).exitCode, 0);
  ASSERT_TRUE(Eventually([&] { return WeekRows("2027-W02").size() == 1; }));
  EXPECT_EQ(WeekRows("2027-W01"), (std::vector<Row>{{"1", "BobCat", "300"}, {"1", "CyanCat", "300"}, {"3", "FigCat1", "10"}}));
  ASSERT_EQ(server.Admin({"unban", "AdaCat1"}).exitCode, 0);
  ASSERT_TRUE(Eventually([&] { return WeekRows("2027-W02").size() == 2; }));
  EXPECT_EQ(WeekRows("2027-W01"), firstWeek);

  // The live weeks are built from the store at start.
  ASSERT_EQ(server.Stop(), 0);
  ASSERT_TRUE(server.Start()) << server.log();
  game = std::make_unique<Game>(server);  // on the new port
  EXPECT_EQ(WeekRows("2027-W01"), firstWeek);
  EXPECT_EQ(WeekRows("2027-W03"), (std::vector<Row>{{"1", "FigCat1", "500"}}));

  // Weeks later the first week is no longer live and is read from the store.
  server.SetClock(kSeedStart + 6 * kWeek);
  Upload("BobCat", 1);
  EXPECT_EQ(WeekRows("2027-W01"), firstWeek);
  EXPECT_EQ(WeekRows("2027-W07"), (std::vector<Row>{{"1", "BobCat", "1"}}));
  EXPECT_EQ(Field(Get("/api/v1/leaderboard/week").body, "week"), "\"2027-W07\"");
}

INSTANTIATE_TEST_SUITE_P(Backends, WeekBoardTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         testsupport::BackendName);

class WebRateLimitTest : public LiveServer {
 protected:
  WebRateLimitTest() : LiveServer({{"web_rate_limit_per_second", "0.001"}, {"web_rate_limit_burst", "3"}}) {}
};

TEST_F(WebRateLimitTest, PagesHaveTheirOwnLimitAndTheGameKeepsWorking) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(game->client().Get("/leaderboard?page=" + std::to_string(i + 1)).status, 200);
  const std::string refused = testsupport::RawHttpsGet(server.port(), "/search?q=abc");
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 429")) << refused.substr(0, 100);
  EXPECT_EQ(Header(refused, "Retry-After"), "1");
  EXPECT_EQ(game->client().Get("/static/style.css").status, 200) << "the stylesheet is not counted";
  EXPECT_EQ(game->UserName("limited1"), "1") << "the endpoints' own limit is untouched";
}

// The pages in a real browser (tests/server/web_browser.py drives Debian's
// chromium through chromedriver with python3-selenium, all from
// scripts/install-deps). Once, in the plain build: the browser is the slow
// part and sanitizers would not look inside it. Screenshots go to
// LUNADRIFT_SCREENSHOT_DIR when set.
class WebBrowserTest : public LiveServer {};

TEST_F(WebBrowserTest, EveryPageReadsRightOnAPhoneAndADesktop) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the browser test runs in the dev pass";
#endif
  SeedBoard(server, *game);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Eventually([&] {
    return game->client().Get("/api/v1/leaderboard").body.find("Cheater99") == std::string::npos;
  }));
  const char* shotsEnv = std::getenv("LUNADRIFT_SCREENSHOT_DIR");
  const std::filesystem::path shots = shotsEnv && *shotsEnv ? std::filesystem::path(shotsEnv) : server.dir() / "shots";
  const std::filesystem::path log = server.dir() / "browser.log";
  const int code = testsupport::RunChild(
      {"/usr/bin/python3", LUNADRIFT_SOURCE_DIR "/tests/server/web_browser.py", server.baseUrl(), shots.string()}, log);
  if (code == 77) GTEST_SKIP() << testsupport::ReadText(log);
  EXPECT_EQ(code, 0) << testsupport::ReadText(log);
  EXPECT_TRUE(std::filesystem::exists(shots / "player-390x844.png"));

  // A second week: the seeded board becomes last week's.
  server.SetClock(kSeedStart + 7 * 86'400'000LL);
  for (const auto& [name, score] : {std::pair{"TabbyCat", 1800.0}, {"Player07", 1300.0}, {"TieCatTwo", 1300.0}}) {
    server.AdvanceClock(60'000);
    ASSERT_EQ(game->Upload(name, score), "1") << name;
  }
  const int weeks = testsupport::RunChild({"/usr/bin/python3", LUNADRIFT_SOURCE_DIR "/tests/server/web_browser.py",
                                           server.baseUrl(), shots.string(), "weeks"},
                                          log);
  EXPECT_EQ(weeks, 0) << testsupport::ReadText(log);
  EXPECT_TRUE(std::filesystem::exists(shots / "week-past-1280x800.png"));
}

}  // namespace
}  // namespace servertest

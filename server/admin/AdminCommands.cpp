/*
 * Runs one admin command against the store and turns the answer into text and an exit code.
 * RunAdminCommand offers the words to RunPlayerDataCommand first, then compares them with each
 * command's name and word count; words that match nothing end in the usage text. Every store call
 * gives a result that is tested for a storage error before its value is read, and changes to a
 * user are then worded by AdminOutcomeExit. Nothing is remembered between calls, and the current
 * time comes only from the clock passed in.
 */
#include "server/admin/AdminCommands.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <ostream>

#include "protocol/AccountSig.h"
#include "protocol/TextForms.h"
#include "server/admin/PlayerDataCommands.h"
#include "server/endpoints/Forms.h"

namespace server {
namespace {

// Random codes tried before create gives up; each one the store turns down costs an attempt.
constexpr int kTreatCodeAttempts = 8;

// Whole seconds in UTC: the division drops the milliseconds, so 1999 gives "1970-01-01 00:00:01Z".
// That is 20 characters, which fits the buffer here and the 22-wide columns of the lists below.
std::string Utc(Millis ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%SZ", &utc);
  return text;
}

// The value after `--name` in args[from...], or `fallback`.
std::optional<std::string> Option(const std::vector<std::string>& args, std::size_t from, std::string_view name,
                                  std::string fallback, bool& bad) {
  // Walks the words one by one, values included, and stops at the first match, so a repeated
  // option keeps its first value.
  for (std::size_t i = from; i < args.size(); ++i) {
    if (args[i] == name) {
      // The name is the last word, so it has no value. `bad` tells this empty result from that of
      // an option merely left out.
      if (i + 1 >= args.size()) {
        bad = true;
        return std::nullopt;
      }
      return args[i + 1];
    }
    // The three exempt names are the ones the other calls look for. Only a double dash counts as
    // an option, so a value such as "-5" passes here and is refused by the range check in create.
    if (args[i].rfind("--", 0) == 0 && args[i] != "--amount" && args[i] != "--uses" && args[i] != "--days") {
      bad = true;
    }
  }
  // An empty fallback marks an option without a default: --amount passes one, so leaving it out
  // gives no value and create answers with the usage text.
  if (fallback.empty()) return std::nullopt;
  return fallback;
}

// One to 32 digits and points, with a digit at both ends: "1.1" passes, "1." and "v1" do not.
bool IsVersionText(std::string_view v) {
  if (v.empty() || v.size() > 32 || v.front() == '.' || v.back() == '.') return false;
  for (char c : v) {
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return true;
}

// Returns the exit code so that a caller can report and leave in one statement.
int Failed(std::ostream& err, const std::string& error) {
  err << "storage error: " << error << "\n";
  return 1;
}

// `done` is printed for kDone alone, which issue-key relies on: its text is the new key.
// kUnchanged exits 0, so a script may repeat a command without seeing a failure.
int AdminOutcomeExit(AdminOutcome outcome, std::ostream& out, std::ostream& err, const std::string& done) {
  switch (outcome) {
    case AdminOutcome::kDone: out << done << "\n"; return 0;
    case AdminOutcome::kUnchanged: out << "nothing to change\n"; return 0;
    case AdminOutcome::kUnknownUser: err << "no such user\n"; return 1;
    case AdminOutcome::kTaken: err << "that name is taken\n"; return 1;
  }
  // Reached only by a value outside the enumerators; without a default label the compiler can warn
  // when a new outcome is not handled.
  return 1;
}

}  // namespace

// Only the SQLite store has a file to look for, so other stores pass at once. The error_code
// overload does not throw; it answers false on an error, so a path that cannot be examined is
// reported as missing too.
std::optional<std::string> AdminStoreMissing(const ServerConfig& settings) {
  if (settings.store != "sqlite") return std::nullopt;
  std::error_code ec;
  if (std::filesystem::exists(settings.database, ec)) return std::nullopt;
  return "no database at " + settings.database.string() +
         " (admin works on a server's existing database: check --config or --database)";
}

// The text is joined once and kept in a static, so the returned pointer stays valid after the
// call.
const char* AdminUsage() {
  static const std::string usage = std::string("usage: lunadrift-server [--config FILE] admin COMMAND\n"
         "  ban NAME                 take NAME's scores off the leaderboard and refuse its requests\n"
         "  unban NAME               undo a ban (its kept scores return)\n"
         "  rename OLD NEW           rename a user at once (scores follow)\n"
         "  issue-key NAME           give NAME a new account key (its requests must then be signed with\n"
         "                           it) and print it, the only time it is shown\n"
         "  treat-code create --amount N [--uses N] [--days N]\n"
         "                           make a treat code worth N fish treats, for N redemptions\n"
         "                           (default 1), valid N days (default 30); prints the code\n"
         "  treat-code list          every treat code with its uses and end date\n"
         "  treat-code revoke CODE   end a treat code now\n"
         "  version set VERSION      the version getVersion answers (games below it ask to update)\n"
         "  version show             the version set, if any\n"
         "  stats                    users, kept scores, backups and codes\n"
         "  top N                    the N best kept scores\n"
         "  flagged                  accounts whose runs replayed to other scores than they claimed\n"
         "  score approve NAME SCORE put NAME's held SCORE on the leaderboard (clears its flag)\n"
         "  score reject NAME SCORE  take NAME's SCORE off the leaderboard and out of its ranks\n"
         "  backup FILE              an online copy of the database into the new FILE (mode 0600): SQLite's\n"
         "                           backup API, or pg_dump --format=custom with PostgreSQL\n"
         "  restore FILE             replace the database with FILE, while no server runs on it (PostgreSQL:\n"
         "                           pg_restore; the instances then rebuild the shared rank set)\n") +
                                   PlayerDataUsage();
  return usage.c_str();
}

// Most branches test the exact number of words, so a surplus word leads to the usage text instead
// of being ignored.
int RunAdminCommand(const std::vector<std::string>& args, Store& store, const ServerClock& clock, std::ostream& out,
                    std::ostream& err) {
  auto usage = [&] {
    err << AdminUsage();
    return 2;
  };
  if (args.empty()) return usage();
  const std::string& command = args[0];
  // Must come before the branches below: it takes every "user" command and every "score" command
  // except approve and reject, for which it returns nothing and the search goes on.
  if (auto done = RunPlayerDataCommand(args, store, out, err)) return *done;

  if ((command == "ban" || command == "unban") && args.size() == 2) {
    auto r = store.SetBanned(args[1], command == "ban");
    if (!r) return Failed(err, r.error());
    return AdminOutcomeExit(r.value(), out, err, command == "ban" ? "banned " + args[1] : "unbanned " + args[1]);
  }
  if (command == "rename" && args.size() == 3) {
    // Only the new name is checked for its form; the old one is left for the store to find.
    if (!IsValidUsername(args[2])) {
      err << "a username is 6 to 20 letters and digits\n";
      return 1;
    }
    auto r = store.AdminRename(args[1], args[2], clock.NowMs());
    if (!r) return Failed(err, r.error());
    return AdminOutcomeExit(r.value(), out, err, "renamed " + args[1] + " to " + args[2]);
  }
  if (command == "issue-key" && args.size() == 2) {
    const std::string key = protocol::NewAccountKey();
    // An empty key means no randomness was available; stopping here keeps it from being stored as
    // the account's key.
    if (key.empty()) {
      err << "no random source for the account key\n";
      return 1;
    }
    auto r = store.SetAccountKey(args[1], key);
    if (!r) return Failed(err, r.error());
    // The key travels as the success text, so it is shown only once the store has accepted it.
    return AdminOutcomeExit(r.value(), out, err, key);
  }
  // The one command with a minimum word count: everything from the third word on is left to
  // Option.
  if (command == "treat-code" && args.size() >= 2 && args[1] == "create") {
    bool bad = false;
    const auto amountText = Option(args, 2, "--amount", "", bad);
    const auto usesText = Option(args, 2, "--uses", "1", bad);
    const auto daysText = Option(args, 2, "--days", "30", bad);
    if (bad || !amountText) return usage();
    const auto amount = protocol::ParseServerNumber(*amountText);
    const auto uses = protocol::ParseServerInteger(*usesText);
    const auto days = protocol::ParseServerNumber(*daysText);
    // The upper bounds protect the conversions below: a billion uses fits an int, and 36,500 days
    // is 3,153,600,000,000 ms, far inside Millis.
    if (!amount || *amount <= 0 || *amount > kMaxScore || !uses || *uses < 1 || *uses > 1'000'000'000 || !days ||
        *days <= 0 || *days > 36'500) {
      err << "--amount must be a positive number, --uses a whole number from 1, --days a positive number\n";
      return 1;
    }
    const Millis now = clock.NowMs();
    // A random code may already exist. The store then answers false and a new one is drawn, while
    // a storage error ends the command at once.
    for (int attempt = 0; attempt < kTreatCodeAttempts; ++attempt) {
      TreatCode code;
      code.code = RandomCode(protocol::kTreatCodeAlphabet, protocol::kCodeLength);
      if (code.code.empty()) {
        err << "no random source\n";
        return 1;
      }
      code.amount = *amount;
      code.maxUses = static_cast<int>(*uses);
      code.createdMs = now;
      // Days may be fractional, so the product is taken as a double and then cut to whole
      // milliseconds: 0.5 days adds 43,200,000.
      code.expiresMs = now + static_cast<Millis>(*days * static_cast<double>(kMillisPerDay));
      auto r = store.CreateTreatCode(code);
      if (!r) return Failed(err, r.error());
      if (r.value()) {
        out << code.code << "\n";
        return 0;
      }
    }
    err << "could not find a free code\n";
    return 1;
  }
  if (command == "treat-code" && args.size() == 3 && args[1] == "revoke") {
    // A malformed code is refused before the store is asked, which sets it apart from a
    // well-formed code the store does not know.
    if (!IsValidCode(args[2])) {
      err << "not a treat code: " << args[2] << "\n";
      return 1;
    }
    auto r = store.RevokeTreatCode(args[2], clock.NowMs());
    if (!r) return Failed(err, r.error());
    if (!r.value()) {
      err << "no such treat code\n";
      return 1;
    }
    out << "revoked " << args[2] << ": it redeems no more\n";
    return 0;
  }
  if (command == "treat-code" && args.size() == 2 && args[1] == "list") {
    auto r = store.ListTreatCodes();
    if (!r) return Failed(err, r.error());
    // Read once, so all rows are judged against the same moment.
    const Millis now = clock.NowMs();
    out << "code          amount  uses      ends                  state\n";
    for (const TreatCode& c : r.value()) {
      // The end date is tested first, so a code that is both past it and fully used shows as
      // "expired". A code ending exactly now has expired.
      const char* state = c.expiresMs <= now ? "expired" : c.uses >= c.maxUses ? "used up" : "open";
      // The widths 14, 8, 10 and 22 match the heading line above; change them together.
      out << std::left << std::setw(14) << c.code << std::setw(8) << protocol::FormatDouble(c.amount)
          << std::setw(10) << (std::to_string(c.uses) + "/" + std::to_string(c.maxUses)) << std::setw(22)
          << Utc(c.expiresMs) << state << "\n";
    }
    return 0;
  }
  if (command == "version" && args.size() == 2 && args[1] == "show") {
    auto v = store.CurrentVersion();
    if (!v) return Failed(err, v.error());
    // The outer result has already been tested for a storage error; the inner optional says
    // whether a version was ever set.
    out << (v.value() ? *v.value() : "not set: getVersion answers the server's default_version") << "\n";
    return 0;
  }
  if (command == "version" && args.size() == 3 && args[1] == "set") {
    if (!IsVersionText(args[2])) {
      err << "a version is digits and points, such as 1.1\n";
      return 1;
    }
    auto r = store.SetVersion(args[2]);
    if (!r) return Failed(err, r.error());
    out << "version set to " << args[2] << "\n";
    return 0;
  }
  if (command == "stats" && args.size() == 1) {
    auto r = store.Stats(clock.NowMs());
    if (!r) return Failed(err, r.error());
    const StoreStats& s = r.value();
    out << "users         " << s.users << " (" << s.bannedUsers << " banned)\n"
        << "kept scores   " << s.keptScores << "\n"
        << "backups       " << s.backups << "\n"
        << "export codes  " << s.exportCodes << " redeemable\n"
        << "treat codes   " << s.treatCodes << "\n";
    return 0;
  }
  if (command == "top" && args.size() == 2) {
    const auto n = protocol::ParseServerInteger(args[1]);
    // The upper bound also keeps the cast to int below in range.
    if (!n || *n < 1 || *n > 100'000) return usage();
    auto r = store.Top(static_cast<int>(*n));
    if (!r) return Failed(err, r.error());
    long long rank = 0;
    double previous = 0;
    long long shown = 0;
    for (const auto& [name, score] : r.value()) {
      ++shown;
      // Scores 90, 80, 80, 70 get ranks 1, 2, 2, 4, which relies on equal scores arriving next to
      // each other. The test for the first row matters when the best score is 0: it would equal
      // the initial `previous` and leave the rank at 0.
      if (shown == 1 || score != previous) rank = shown;  // equal scores share a rank
      previous = score;
      out << rank << "\t" << name << "\t" << protocol::FormatDouble(score) << "\n";
    }
    return 0;
  }
  if (command == "flagged" && args.size() == 1) {
    auto r = store.ListFlagged();
    if (!r) return Failed(err, r.error());
    out << "name                  claimed         replayed        received              score\n";
    for (const FlaggedRun& f : r.value()) {
      // A run without a replayed score shows "-", so it cannot be mistaken for one that replayed
      // to 0.
      out << std::left << std::setw(22) << f.name << std::setw(16) << protocol::FormatDouble(f.claimed)
          << std::setw(16) << (f.replayed ? protocol::FormatDouble(*f.replayed) : std::string("-")) << std::setw(22)
          << Utc(f.receivedMs) << (f.scoreHeld ? "held" : "not uploaded") << "\n";
    }
    return 0;
  }
  // Both verdicts share one store call and differ in a flag. The success text repeats the score as
  // it was typed.
  if (command == "score" && args.size() == 4 && (args[1] == "approve" || args[1] == "reject")) {
    const auto score = ParseScore(args[3]);
    if (!score) {
      err << "not a score: " << args[3] << "\n";
      return 1;
    }
    const bool approve = args[1] == "approve";
    auto r = store.ReviewScore(args[2], *score, approve, clock.NowMs());
    if (!r) return Failed(err, r.error());
    return AdminOutcomeExit(r.value(), out, err,
                            (approve ? "approved " : "rejected ") + args[3] + " of " + args[2]);
  }
  // Also reached by a known command with the wrong number of words.
  return usage();
}

}  // namespace server

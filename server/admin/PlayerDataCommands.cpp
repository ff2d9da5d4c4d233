/*
 * Shows, exports and deletes what the store holds about one player, and deletes single kept
 * scores. RunPlayerDataCommand chooses by the first words and returns nothing for commands it does
 * not own. UserCommand and ScoreCommand check the words and the name before they ask the store, so
 * a malformed command line changes no data. Show and export load the same PlayerData and differ
 * only in how it is written: Show prints aligned text, while PlayerDataJson joins JSON by hand
 * from the small helpers at the top.
 */
#include "server/admin/PlayerDataCommands.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

#include "protocol/TextForms.h"
#include "server/endpoints/Forms.h"
#include "server/web/Escape.h"

namespace server {
namespace {

// JSON here is plain string joining, so stored text must pass through this function; a quote or
// backslash in it would otherwise break the output.
std::string Quoted(std::string_view text) { return "\"" + web::EscapeJson(text) + "\""; }
std::string Time(Millis ms) { return Quoted(web::IsoTime(ms)); }
// A missing time becomes a bare null, not a quoted word.
std::string TimeOrNull(const std::optional<Millis>& ms) { return ms ? Time(*ms) : "null"; }
std::string Number(double value) { return protocol::FormatDouble(value); }
// Gives a plain C string, so PlayerDataJson wraps it in std::string before joining it to a
// literal: two pointers cannot be added.
const char* Bool(bool value) { return value ? "true" : "false"; }

// Flag i of `unlocks` belongs to entry i of kUnlockFields, so the two must keep the same order and
// the table must be at least as long. Flags set at 0 and 2 list the items of entries 0 and 2.
std::string RecordJson(const BackupRecord& r) {
  std::string items;
  for (std::size_t i = 0; i < r.unlocks.size(); ++i) {
    if (!r.unlocks[i]) continue;
    // The separator goes before every item but the first, because how many flags are still to come
    // is not known here.
    if (!items.empty()) items += ", ";
    items += Quoted(protocol::kUnlockFields[i].item);
  }
  return "{\"version\": " + Quoted(r.version) + ", \"termsAgree\": " + std::to_string(r.termsAgree) +
         ", \"highScore\": " + Number(r.highScore) + ", \"fishTreats\": " + Number(r.totalCollectibles) +
         ", \"aboutReward\": " + Bool(r.aboutReward) + ", \"unlockedItems\": [" + items + "]}";
}

// Joins JSON values one a line, indented.
std::string List(const std::vector<std::string>& items) {
  // An empty list stays on one line as []. Otherwise items are indented by four spaces and the
  // closing bracket by two, to sit inside the object PlayerDataJson builds.
  if (items.empty()) return "[]";
  std::string text = "[\n";
  // The last item gets no comma, since JSON does not allow a trailing one.
  for (std::size_t i = 0; i < items.size(); ++i) text += "    " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
  return text + "  ]";
}

// Times for people to read; the JSON takes its times from Time instead.
std::string Shown(Millis ms) { return web::ShownTime(ms); }

// Each list is introduced by its count, so an empty one still shows as a line with 0.
void Show(const PlayerData& p, std::ostream& out) {
  out << "user          " << p.name << " (#" << p.id << ")\n"
      << "created       " << Shown(p.createdMs) << "\n"
      << "last rename   " << (p.renamedMs ? Shown(*p.renamedMs) : "never") << "\n"
      << "banned        " << (p.banned ? "yes (no score on the leaderboard)" : "no") << "\n";
  // The optional has three states: with no answer the line is left out instead of claiming "no".
  if (p.hasAccountKey) out << "account key   " << (*p.hasAccountKey ? "yes" : "no") << "\n";
  out << "last export   " << (p.lastExportMs ? Shown(*p.lastExportMs) : "never") << "\n"
      << "kept scores   " << p.scores.size() << "\n";
  for (const PlayerData::Score& s : p.scores) {
    // A rank of 0 or less means the score has no place. setw covers only the next item written, so
    // the rank text is joined into one string first.
    out << "  " << std::left << std::setw(12) << (s.rank > 0 ? "rank " + std::to_string(s.rank) : "unranked")
        << std::setw(18) << Number(s.kept.score) << "reached " << Shown(s.kept.reachedMs) << "\n";
  }
  out << "exports       " << p.exports.size() << "\n";
  for (const PlayerData::Export& e : p.exports) {
    out << "  " << e.code << "  made " << Shown(e.createdMs) << ", "
        << (e.usedMs ? "imported " + Shown(*e.usedMs) : std::string("not imported")) << ", high score "
        << Number(e.record.highScore) << "\n";
  }
  out << "auto backup   ";
  // The time decides whether there is an automatic backup; the record beside it is read only when
  // the time is set.
  if (p.automaticBackupMs) {
    out << Shown(*p.automaticBackupMs) << ", high score " << Number(p.automaticBackup.highScore) << ", "
        << Number(p.automaticBackup.totalCollectibles) << " fish treats\n";
  } else {
    out << "none\n";
  }
  out << "redemptions   " << p.redemptions.size() << "\n";
  for (const PlayerData::Redemption& r : p.redemptions) {
    out << "  " << r.code << "  " << Number(r.amount) << " fish treats  " << Shown(r.redeemedMs) << "\n";
  }
  out << "runs          " << p.runs.size() << "\n";
  for (const PlayerData::Run& r : p.runs) {
    // Tests whether a replayed score is present, not its value, so a run that replayed to 0 still
    // shows it.
    out << "  claimed " << Number(r.claimed) << "  " << RunStatusName(r.status)
        << (r.replayed ? "  replayed " + Number(*r.replayed) : std::string()) << "  " << Shown(r.receivedMs) << "\n";
  }
  out << "held scores   " << p.held.size() << "\n";
  for (const PlayerData::Held& h : p.held) {
    out << "  " << Number(h.score) << "  " << RunStatusName(h.status) << "  " << Shown(h.reachedMs) << "\n";
  }
}

// A storage failure exits with 1; 2 is kept for a command line that is not well formed.
int Failed(std::ostream& err, const std::string& error) {
  err << "storage error: " << error << "\n";
  return 1;
}

// A name that cannot be a username is refused before the store is asked.
bool CheckName(const std::string& name, std::ostream& err) {
  // On false the message has already been written, so callers only return 1.
  if (IsValidUsername(name)) return true;
  err << "not a username (6 to 20 letters and digits): " << name << "\n";
  return false;
}

int UserCommand(const std::vector<std::string>& args, Store& store, std::ostream& out, std::ostream& err) {
  // Both arms yield a temporary string that the reference keeps alive. A bare "user" gives an
  // empty verb and is refused just below.
  const std::string& verb = args.size() > 1 ? args[1] : std::string();
  if (verb != "show" && verb != "export" && verb != "delete") {
    err << "admin user: expected show, export or delete" << (verb.empty() ? "" : ", not " + verb) << "\n";
    return 2;
  }
  // The verb check above guarantees at least two words, so this start is within the list.
  std::vector<std::string> words(args.begin() + 2, args.end());
  bool yes = false;
  if (verb == "delete") {
    // The flag may stand before or after NAME and is taken out so that only the name is counted
    // below. One is removed, so a second --yes is refused as a surplus word, as is one given to
    // show or export.
    const auto flag = std::find(words.begin(), words.end(), "--yes");
    yes = flag != words.end();
    if (yes) words.erase(flag);
  }
  if (words.size() != 1) {
    err << "admin user " << verb << ": expected one NAME" << (verb == "delete" ? " and --yes" : "") << "\n";
    return 2;
  }
  const std::string& name = words[0];
  if (!CheckName(name, err)) return 1;
  if (verb == "delete") {
    // Without the flag the command is well formed but refused: it exits with 1 before the store is
    // called.
    if (!yes) {
      err << "admin user delete removes " << name << " and every row of theirs for good; add --yes to do it\n";
      return 1;
    }
    auto r = store.DeleteUser(name);
    if (!r) return Failed(err, r.error());
    if (r.value() == AdminOutcome::kUnknownUser) {
      err << "no such user: " << name << "\n";
      return 1;
    }
    out << "deleted " << name << " and all their scores, backups, export codes and redemptions\n";
    return 0;
  }
  auto r = store.LoadPlayer(name);
  if (!r) return Failed(err, r.error());
  // An unknown user is a successful load with `found` unset, so it needs its own test after the
  // storage error.
  if (!r.value().found) {
    err << "no such user: " << name << "\n";
    return 1;
  }
  if (verb == "show") {
    Show(r.value(), out);
  } else {
    out << PlayerDataJson(r.value()) << "\n";
  }
  return 0;
}

int ScoreCommand(const std::vector<std::string>& args, Store& store, std::ostream& out, std::ostream& err) {
  // The message also names approve and reject, although RunPlayerDataCommand never sends those
  // here: they are valid words for the person typing.
  if (args.size() < 2 || args[1] != "delete") {
    err << "admin score: expected delete, approve or reject" << (args.size() < 2 ? "" : ", not " + args[1]) << "\n";
    return 2;
  }
  if (args.size() != 4) {
    err << "admin score delete: expected NAME SCORE\n";
    return 2;
  }
  const std::string& name = args[2];
  if (!CheckName(name, err)) return 1;
  // Zero is accepted as a score. The messages after the store call print the parsed number instead
  // of the typed text, so they show the value that was looked for.
  const auto score = protocol::ParseServerNumber(args[3]);
  if (!score || *score < 0 || *score > kMaxScore) {
    err << "not a score: " << args[3] << "\n";
    return 1;
  }
  // The answer has three layers: a storage error, an empty optional for an unknown user, and the
  // number of scores deleted.
  auto r = store.DeleteScore(name, *score);
  if (!r) return Failed(err, r.error());
  if (!r.value()) {
    err << "no such user: " << name << "\n";
    return 1;
  }
  // The user exists but has no kept score of this value; nothing was deleted, so this counts as a
  // failure.
  if (*r.value() == 0) {
    err << name << " keeps no score " << Number(*score) << "\n";
    return 1;
  }
  out << "deleted " << *r.value() << " kept score" << (*r.value() == 1 ? "" : "s") << " " << Number(*score)
      << " of " << name << "\n";
  return 0;
}

}  // namespace

// The lists are built first, each element a complete JSON value on one line, and then placed into
// the object in a fixed order of fields.
std::string PlayerDataJson(const PlayerData& p) {
  std::vector<std::string> scores;
  for (const PlayerData::Score& s : p.scores) {
    // The same test as in Show: a score without a place has the rank null, not 0.
    scores.push_back("{\"score\": " + Number(s.kept.score) + ", \"reached\": " + Time(s.kept.reachedMs) +
                     ", \"rank\": " + (s.rank > 0 ? std::to_string(s.rank) : "null") + "}");
  }
  std::vector<std::string> exports;
  for (const PlayerData::Export& e : p.exports) {
    exports.push_back("{\"code\": " + Quoted(e.code) + ", \"created\": " + Time(e.createdMs) +
                      ", \"imported\": " + TimeOrNull(e.usedMs) + ", \"backup\": " + RecordJson(e.record) + "}");
  }
  std::vector<std::string> redemptions;
  for (const PlayerData::Redemption& r : p.redemptions) {
    redemptions.push_back("{\"code\": " + Quoted(r.code) + ", \"fishTreats\": " + Number(r.amount) +
                          ", \"redeemed\": " + Time(r.redeemedMs) + "}");
  }
  std::vector<std::string> runs;
  for (const PlayerData::Run& r : p.runs) {
    runs.push_back("{\"claimed\": " + Number(r.claimed) + ", \"status\": " + Quoted(RunStatusName(r.status)) +
                   ", \"replayed\": " + (r.replayed ? Number(*r.replayed) : std::string("null")) +
                   ", \"received\": " + Time(r.receivedMs) + "}");
  }
  std::vector<std::string> held;
  for (const PlayerData::Held& h : p.held) {
    held.push_back("{\"score\": " + Number(h.score) + ", \"status\": " + Quoted(RunStatusName(h.status)) +
                   ", \"uploaded\": " + Time(h.reachedMs) + "}");
  }
  // Each field brings its own comma and line break except the last, "heldScores"; a field added
  // after it must move the comma.
  std::string text = "{\n";
  text += "  \"username\": " + Quoted(p.name) + ",\n";
  text += "  \"userId\": " + std::to_string(p.id) + ",\n";
  text += "  \"created\": " + Time(p.createdMs) + ",\n";
  text += "  \"lastRename\": " + TimeOrNull(p.renamedMs) + ",\n";
  text += "  \"banned\": " + std::string(Bool(p.banned)) + ",\n";
  // The field is left out when the store gave no answer, so a reader can tell that from false.
  if (p.hasAccountKey) text += "  \"hasAccountKey\": " + std::string(Bool(*p.hasAccountKey)) + ",\n";
  text += "  \"lastExport\": " + TimeOrNull(p.lastExportMs) + ",\n";
  text += "  \"keptScores\": " + List(scores) + ",\n";
  text += "  \"exports\": " + List(exports) + ",\n";
  // As in Show, the time alone decides between a backup object and null.
  text += "  \"automaticBackup\": " +
          (p.automaticBackupMs ? "{\"created\": " + Time(*p.automaticBackupMs) +
                                     ", \"backup\": " + RecordJson(p.automaticBackup) + "}"
                               : std::string("null")) +
          ",\n";
  text += "  \"treatCodeRedemptions\": " + List(redemptions) + ",\n";
  text += "  \"runs\": " + List(runs) + ",\n";
  text += "  \"heldScores\": " + List(held) + "\n";
  return text + "}";
}

// AdminUsage appends this text to its own, so the columns and line ends must match those there.
const char* PlayerDataUsage() {
  return "  user show NAME           what is stored about NAME: scores with ranks, backups, ban, redemptions\n"
         "  user export NAME         everything stored about NAME as JSON (a data-protection request)\n"
         "  user delete NAME --yes   remove NAME and every row of theirs, in one transaction\n"
         "  score delete NAME SCORE  take NAME's kept score SCORE off the leaderboard\n";
}

// A value is the exit code of a command that was handled here, errors included; nothing means the
// caller should go on looking.
std::optional<int> RunPlayerDataCommand(const std::vector<std::string>& args, Store& store, std::ostream& out,
                                        std::ostream& err) {
  if (args.empty()) return std::nullopt;
  // Every "user" command ends here: a wrong verb gets the specific message of UserCommand instead
  // of the general usage text.
  if (args[0] == "user") return UserCommand(args, store, out, err);
  // score approve and score reject are the run verification's (AdminCommands).
  const bool review = args.size() > 1 && (args[1] == "approve" || args[1] == "reject");
  // A bare "score" has no second word, so it counts as no review and gets the message of
  // ScoreCommand.
  if (args[0] == "score" && !review) return ScoreCommand(args, store, out, err);
  return std::nullopt;
}

}  // namespace server

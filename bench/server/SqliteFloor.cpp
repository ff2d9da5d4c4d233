// lunadrift-sqlite-floor: what SQLite itself gives for an upload's
// transaction on this disk, without the server: the store's schema and
// settings (WAL, synchronous=FULL), and per change the statements an upload
// runs (find the user, read its kept scores, insert the score, drop the
// eleventh). One line per group size: changes a commit, commits and changes
// per second. Then the disk's own floor: 4 KiB appended and fdatasync'd, in
// a loop.
//
//   lunadrift-sqlite-floor [--seconds S] [--dir DIR] [--groups 1,8,16,64]
//
// The database lives in a fresh folder under DIR (default the temporary
// folder), removed at the end.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server/store/Migrations.h"
#include "server/store/SqliteDb.h"

namespace {

using server::sqlite::Connection;
using server::sqlite::Statement;
using Clock = std::chrono::steady_clock;

constexpr int kUsers = 200;

void Upload(Connection& db, int user, double score) {
  Statement& find = db.Prepare("SELECT id, name, banned FROM users WHERE name = ?1");
  find.Bind(1, "floor" + std::to_string(user));
  const std::int64_t id = find.Step() ? find.Int(0) : 0;
  find.Reset();
  Statement& kept = db.Prepare("SELECT id, score FROM scores WHERE user_id = ?1 ORDER BY score DESC, reached_ms, id");
  kept.Bind(1, id);
  std::vector<std::int64_t> ids;
  while (kept.Step()) ids.push_back(kept.Int(0));
  kept.Reset();
  db.Prepare("INSERT INTO scores(user_id, score, reached_ms) VALUES (?1, ?2, ?3)").Bind(1, id).Bind(2, score).Bind(3, std::int64_t{0}).Run();
  if (ids.size() >= 10) db.Prepare("DELETE FROM scores WHERE id = ?1").Bind(1, ids.back()).Run();
}

void GroupFloor(Connection& db, int group, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  long long commits = 0;
  long long changes = 0;
  const auto start = Clock::now();
  while (Clock::now() < end) {
    db.Prepare("BEGIN IMMEDIATE").Run();
    for (int i = 0; i < group; ++i) {
      db.Prepare("SAVEPOINT change").Run();
      Upload(db, static_cast<int>(changes % kUsers), static_cast<double>(changes));
      db.Prepare("RELEASE change").Run();
      ++changes;
    }
    db.Prepare("COMMIT").Run();
    ++commits;
  }
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("sqlite floor: changes_per_commit=%d commits_per_s=%.0f changes_per_s=%.0f\n", group, commits / took,
              changes / took);
}

void SyncFloor(const std::filesystem::path& file, double seconds) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  std::vector<char> block(4096, 'x');
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  long long syncs = 0;
  while (Clock::now() < end) {
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()) || ::fdatasync(fd) != 0) break;
    ++syncs;
  }
  ::close(fd);
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("fdatasync floor: 4KiB appends_per_s=%.0f\n", syncs / took);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  std::vector<int> groups = {1, 8, 16, 64};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--seconds") {
      seconds = std::clamp(std::atof(value.c_str()), 0.1, 600.0);
    } else if (key == "--dir") {
      base = value;
    } else if (key == "--groups") {
      groups.clear();
      for (std::size_t at = 0; at < value.size();) {
        const std::size_t comma = std::min(value.find(',', at), value.size());
        groups.push_back(std::clamp(std::atoi(value.substr(at, comma - at).c_str()), 1, 4096));
        at = comma + 1;
      }
    } else {
      std::fprintf(stderr, "usage: lunadrift-sqlite-floor [--seconds S] [--dir DIR] [--groups 1,8,16,64]\n");
      return 2;
    }
  }
  std::string pattern = (base / "lunadrift-sqlite-floor-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path dir = pattern;
  try {
    Connection db(dir / "floor.db", {});
    db.Exec("PRAGMA journal_mode = WAL");
    db.Exec("PRAGMA synchronous = FULL");
    db.Exec("PRAGMA foreign_keys = ON");
    server::sqlite::Migrate(db);
    for (int u = 0; u < kUsers; ++u) {
      db.Prepare("INSERT INTO users(name, created_ms) VALUES (?1, 0)").Bind(1, "floor" + std::to_string(u)).Run();
    }
    for (int group : groups) GroupFloor(db, group, seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lunadrift-sqlite-floor: %s\n", e.what());
    std::filesystem::remove_all(dir);
    return 1;
  }
  SyncFloor(dir / "sync", seconds);
  std::filesystem::remove_all(dir);
  return 0;
}

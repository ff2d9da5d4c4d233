// The back end a configuration chooses, as the rest of the server sees it:
//   - "sqlite": one process on one SQLite file, the rank index in memory,
//     per-process rate limits, one writer thread (SQLite has one writer at
//     a time, and one thread keeps every commit and its rank-index update in
//     one order) and a score cache the writer keeps current;
//   - "postgresql": any number of instances on one PostgreSQL database, the
//     rank index and rate limits they share in Redis, a writer per pooled
//     connection (the shared set takes versioned standings in any order),
//     no score cache (another instance's commit could not invalidate it),
//     and the sync thread that keeps the shared set in step with the
//     database through the store's standings journal.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/base/Result.h"
#include "server/ServerConfig.h"
#include "server/http/RateLimiter.h"
#include "server/rank/RankIndex.h"
#include "server/rank/WeekIndex.h"
#include "server/store/Store.h"

namespace server {

class Backend {
 public:
  virtual ~Backend() = default;

  // A new store on each call; the server calls it until the database opens.
  virtual engine::Result<std::unique_ptr<Store>> OpenStore() = 0;
  // Takes the store the last OpenStore made once it has opened, before any
  // request can use it (the in-memory index loads from it, a large board
  // while the server serves; the sync thread gets its journal). Called right after that OpenStore, on the same
  // thread. False, with the reason logged, counts as not opened.
  virtual bool Attach(Store& opened) = 0;

  virtual RankIndex& Ranks() = 0;
  // The live weekly boards (WeekBoards decides which weeks they hold).
  virtual WeekIndex& Weeks() = 0;
  virtual RateLimiter& Limiter() = 0;
  // Threads that apply changes.
  virtual int Writers() const = 0;
  // Users the score cache may hold; 0 caches nothing.
  virtual std::size_t CachedUsers() const = 0;

  // Before serving, whether or not the store is open yet; Stop after the
  // writer threads have stopped.
  virtual void Start(bool storeOpen) = 0;
  virtual void Stop() = 0;

  // For readiness, beside a read of the store: "" when this back end's own
  // parts can serve (the SQLite file can take a change; Redis answers),
  // otherwise what cannot. Any thread; bounded by short timeouts.
  virtual std::string CheckReady() = 0;
};

// The back end `config.store` names; nothing connects yet.
engine::Result<std::unique_ptr<Backend>> OpenBackend(const ServerConfig& config);

// Opens the store the configuration names. The server migrates (and
// creates) it; admin commands (`migrate` false) take it only as the server
// left it.
engine::Result<std::unique_ptr<Store>> OpenStore(const ServerConfig& config, bool migrate = true);

// The I/O threads a configuration asks for (0 in the file: one per core).
int IoThreads(const ServerConfig& config);

}  // namespace server

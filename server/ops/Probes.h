// The checks behind readiness, each "" when its part can serve and the
// reason otherwise. They use short timeouts of their own, never the
// request path's, so a probe stays well under the readiness period.
#pragma once

#include <filesystem>
#include <string>

namespace server {
class Store;
namespace redis {
class Pool;
}
}  // namespace server

namespace server::ops {

// The SQLite file can take a change now: it exists, this user may write it
// and its folder, and the write lock can be had within `waitMs` (a writer
// of ours holds it for well under a millisecond; another process that holds
// it longer makes the store unable to serve). Takes and releases the lock
// on a connection of its own, changing nothing.
std::string ProbeSqliteWritable(const std::filesystem::path& database, int waitMs);
// The store answers a read (the current version), which also tries to open
// a store that has not opened yet.
std::string ProbeStoreRead(Store& store);
// Redis answers PING.
std::string ProbeRedis(redis::Pool& pool);

}  // namespace server::ops

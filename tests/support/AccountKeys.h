// The account keys a test client holds, as the game keeps its own: learnt
// from the answer of a new username or of an import, kept through a rename,
// and used to sign the requests that act for the account. Shared by clients
// on several threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/AccountSig.h"
#include "protocol/Endpoints.h"
#include "protocol/TextForms.h"

namespace testsupport {

class AccountKeys {
 public:
  std::string KeyOf(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(Folded(name));
    return it == keys_.end() ? std::string() : it->second;
  }
  void Set(const std::string& name, const std::string& key) {
    std::lock_guard lock(mutex_);
    keys_[Folded(name)] = key;
  }
  void Forget(const std::string& name) {
    std::lock_guard lock(mutex_);
    keys_.erase(Folded(name));
  }
  // "&ts=...&sig=..." when a key of the account the request acts for is
  // held; "" otherwise. The ts is `clockMs` plus a count of the account's
  // signed requests (within the server's window), so two equal requests of
  // one account at a clock that stands still still sign apart.
  std::string SignatureQuery(protocol::Endpoint endpoint, const std::vector<std::string>& values,
                             std::int64_t clockMs) {
    const protocol::EndpointInfo& info = protocol::Info(endpoint);
    const int named = protocol::FieldIndex(info, info.actsFor);
    if (named < 0) return std::string();
    const std::string& name = values.at(static_cast<std::size_t>(named));
    std::string key;
    std::int64_t ts = 0;
    {
      std::lock_guard lock(mutex_);
      const auto it = keys_.find(Folded(name));
      if (it == keys_.end()) return std::string();
      key = it->second;
      ts = clockMs + signedCount_[it->first]++ % protocol::kSignatureWindowMs;
    }
    return protocol::SignatureQuery(key, info, values, ts);
  }
  static std::int64_t SystemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  // The keys every client of the process holds unless given others: the
  // test plays all the players, each player's key on each of its devices.
  static std::shared_ptr<AccountKeys> Shared() {
    static const std::shared_ptr<AccountKeys> shared = std::make_shared<AccountKeys>();
    return shared;
  }

  // Takes the key from a successful answer's body.
  void Learn(protocol::Endpoint endpoint, const std::vector<std::string>& values, const std::string& body) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
      const std::size_t end = body.find('\n', start);
      lines.push_back(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (lines[0] != "1") return;
    if (endpoint == protocol::Endpoint::kUsersList) {
      if (lines.size() > 1 && protocol::IsAccountKey(lines[1])) {
        Set(values[0], lines[1]);
      } else if (!values[1].empty() && !KeyOf(values[1]).empty()) {
        Set(values[0], KeyOf(values[1]));  // a rename: the account keeps its key
      }
    } else if (endpoint == protocol::Endpoint::kImportBackup && lines.size() > protocol::kImportReplyLines &&
               protocol::IsAccountKey(lines[protocol::kImportReplyLines])) {
      Set(lines[protocol::kImportUsername], lines[protocol::kImportReplyLines]);
    }
  }

 private:
  static std::string Folded(std::string name) {
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::string> keys_;
  std::map<std::string, std::int64_t> signedCount_;
};

}  // namespace testsupport

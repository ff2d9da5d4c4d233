// The account keys a test client holds, as the game keeps its own: learnt
// from the answer of a new username or of an import, kept through a rename,
// and used to sign the requests that act for the account. Shareable between
// clients on several threads.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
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
  // The Unix milliseconds the signatures are timed by: the system clock
  // unless set (a test server's clock file).
  void SetClock(std::function<std::int64_t()> unixMs) {
    std::lock_guard lock(mutex_);
    unixMs_ = std::move(unixMs);
  }

  // "&ts=...&sig=..." when a key of the account the request acts for is
  // held; "". Each ts is later than the one before, as the game's are.
  std::string SignatureQuery(protocol::Endpoint endpoint, const std::vector<std::string>& values) {
    const protocol::EndpointInfo& info = protocol::Info(endpoint);
    const int named = protocol::FieldIndex(info, info.actsFor);
    if (named < 0) return std::string();
    const std::string key = KeyOf(values.at(static_cast<std::size_t>(named)));
    std::int64_t ts = 0;
    {
      std::lock_guard lock(mutex_);
      const std::int64_t now =
          unixMs_ ? unixMs_()
                  : std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
      ts = lastTs_ = std::max(lastTs_ + 1, now);
    }
    return protocol::SignatureQuery(key, info, values, ts);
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
  std::function<std::int64_t()> unixMs_;
  std::int64_t lastTs_ = 0;
};

}  // namespace testsupport

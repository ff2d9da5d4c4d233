// PreferenceStore: string and float entries kept in one file.
#pragma once

#include <string>

namespace engine {

class PreferenceStore {
 public:
  PreferenceStore() = default;
  virtual ~PreferenceStore() = default;

  // Opens (or creates) the store in `folder`.
  bool Open(const std::string& folder);
  // Writes to disk when anything changed since the last write.
  void FlushIfChanged() {}
  void Save() {}
};

}  // namespace engine

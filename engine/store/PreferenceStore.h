// PreferenceStore: the persistent key/value store of strings and floats, kept
// in one file. Changes are written at the end of every frame in which the
// store changed (the app calls FlushIfChanged), on Save and on quit.
#pragma once

#include <string>

namespace engine {

class PreferenceStore {
 public:
  PreferenceStore();
  virtual ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Opens (or creates) the store in `folder`. A damaged file never stops the
  // game. Returns false when the folder cannot be used (entries then live in
  // memory only).
  bool Open(const std::string& folder);

  void SetString(const std::string& key, const std::string& value);
  // The string entry, or `fallback` when there is none (or the entry is a float).
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  void SetFloat(const std::string& key, float value);
  // The float entry, or `fallback` when there is none (or the entry is a string).
  float GetFloat(const std::string& key, float fallback = 0.0f) const;
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes to disk now when anything changed since the last write.
  void Save();
  // Called by the app at the end of every frame.
  void FlushIfChanged();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace engine

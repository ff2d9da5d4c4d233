// PreferenceStore: the persistent key/value store of strings and floats, kept
// in one file. Changes are written at the end of every frame in which the
// store changed (the app calls FlushIfChanged), on Save and on quit.
//
// Background writes. The fsyncs of a durable write take milliseconds, too
// long for a frame. With SetBackgroundWrites(true), FlushIfChanged only copies
// the entries and hands the copy to one writer thread owned by the store,
// which runs exactly the same write steps through the same StoreFileSystem.
// A newer copy replaces a queued one that has not started, and at most one
// write runs at a time. Save, Open and the destructor stay synchronous: they
// wait for the write in progress, then write whatever is still unwritten.
// Lines about background writes are logged on the main thread, by the next
// FlushIfChanged, Save, Open or WaitForWrites.
//
// File format. One file, `prefs.json`, in the folder given to Open; one line
// of compact JSON:
//
//   {"checksum":"<64 hex>","entries":{...},"format":"lunadrift-preferences","version":1}
//
// - "format" is exactly "lunadrift-preferences"; "version" is 1. A file with
//   any other format or version is not read.
// - "entries" maps each key (UTF-8 text) to an object with exactly one member:
//     {"s":"text"}          a string entry whose bytes are valid UTF-8;
//     {"x":"c3a4ff..."}     a string entry holding other bytes, as lowercase hex;
//     {"f":1.5}             a finite float entry, written as the double of the
//                           same value (parsing and narrowing gives the float
//                           back bit for bit, -0 included);
//     {"f":"NaN"|"Infinity"|"-Infinity"}  a non-finite float entry.
// - "checksum" is the lowercase hex SHA-256 of entries.dump(), nlohmann-json's
//   compact dump with object members sorted by key, which is canonical: a file
//   whose checksum does not match its entries is damaged.
// - Under a matching checksum, an entry of any other shape (a number where
//   text belongs, two members) is left out on its own, with one warning line
//   for the file: its key reads as missing and every other entry loads.
//
// Hostile files. Only a regular file (or a symbolic link to one) of at most
// StoreFileSystem::kMaxReadBytes is read; a FIFO, a device or a folder under
// the name is never opened. A text nested deeper than a store file can be is
// not parsed. Each of these counts as a damaged file.
//
// Writes are atomic and durable: the new text goes to `prefs.json.tmp`, which
// is fsynced; the current file, when it is known to be good, becomes
// `prefs.json.bak` (a hard link, or a rename where links are not supported);
// the temporary file is renamed over `prefs.json`; the folder is fsynced. A
// crash at any point leaves either the old or the new data readable, because
// loading falls back to `prefs.json.bak` when `prefs.json` is missing,
// truncated, unparsable or fails its checksum. Only when both are unreadable
// does the store start empty (with one warning line).
//
// Nothing here throws or stops the game: a folder that cannot be created or
// written is logged once and the entries live on in memory.
//
// All calls come from the main thread (the writer thread is internal).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/store/StoreFileSystem.h"

namespace engine {

class PreferenceStore {
 public:
  // Uses the real file system.
  PreferenceStore();
  // Uses `fs` for every file step (tests inject failures through it). A null
  // `fs` falls back to the real file system. With background writes on, `fs`
  // is called from the writer thread, never from two threads at once.
  explicit PreferenceStore(std::unique_ptr<StoreFileSystem> fs);
  // Saves pending changes.
  virtual ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  static constexpr const char* kFileName = "prefs.json";
  static constexpr const char* kBackupFileName = "prefs.json.bak";
  static constexpr const char* kTempFileName = "prefs.json.tmp";

  // Opens (or creates) the store in `folder` and loads its entries, replacing
  // the entries in memory (changes not yet written go to the previous folder
  // first). A damaged file never stops the game. Returns false when the folder
  // cannot be created (entries then live in memory only; the caller logs it).
  bool Open(const std::string& folder);

  // Keys are UTF-8 text; a key that is not valid UTF-8 is refused (logged,
  // nothing changes). Setting an entry to the value it already has is not a
  // change and causes no write.
  void SetString(const std::string& key, const std::string& value);
  // The string entry, or `fallback` when there is none (or the entry is a float).
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  void SetFloat(const std::string& key, float value);
  // The float entry, or `fallback` when there is none (or the entry is a string).
  float GetFloat(const std::string& key, float fallback = 0.0f) const;
  // The string entry, or nothing when there is none (or the entry is a float).
  std::optional<std::string> FindString(const std::string& key) const;
  // True for a string or a float entry under `key`.
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  int entryCount() const;

  // Writes to disk now when anything changed since the last write (also
  // retries a write that failed).
  void Save();
  // Called by the app at the end of every frame: writes when something
  // changed since the last write attempt. After a failed write it waits for
  // the next change (or Save) instead of retrying every frame. With background
  // writes on, the write happens on the writer thread and this returns at once.
  void FlushIfChanged();

  // Off by default: every write happens on the calling thread. Turning it off
  // waits for the background writes still queued or running.
  void SetBackgroundWrites(bool on);
  bool backgroundWrites() const;
  // Blocks until no background write is queued or running, then logs their
  // outcome. Returns at once when there are none.
  void WaitForWrites();

  // False until Open succeeds, and after a failed write until one succeeds.
  bool persistent() const;
  // Changes in memory that are not yet on disk (a background write in
  // progress counts as not yet on disk until it has finished).
  bool hasUnsavedChanges() const;
  // Full path of prefs.json ("" before Open).
  std::string filePath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine

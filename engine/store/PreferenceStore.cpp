#include "engine/store/PreferenceStore.h"

#include <map>
#include <variant>

namespace engine {

// In-memory placeholder until the file-backed store lands.
struct PreferenceStore::Impl {
  std::map<std::string, std::variant<std::string, float>> entries;
};

PreferenceStore::PreferenceStore() : impl_(new Impl) {}
PreferenceStore::~PreferenceStore() { delete impl_; }
bool PreferenceStore::Open(const std::string& /*folder*/) { return true; }
void PreferenceStore::SetString(const std::string& key, const std::string& value) { impl_->entries[key] = value; }
std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = impl_->entries.find(key);
  if (it == impl_->entries.end()) return fallback;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}
void PreferenceStore::SetFloat(const std::string& key, float value) { impl_->entries[key] = value; }
float PreferenceStore::GetFloat(const std::string& key, float fallback) const {
  auto it = impl_->entries.find(key);
  if (it == impl_->entries.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}
bool PreferenceStore::HasKey(const std::string& key) const { return impl_->entries.count(key) != 0; }
void PreferenceStore::DeleteKey(const std::string& key) { impl_->entries.erase(key); }
void PreferenceStore::DeleteAll() { impl_->entries.clear(); }
void PreferenceStore::Save() {}
void PreferenceStore::FlushIfChanged() {}

}  // namespace engine

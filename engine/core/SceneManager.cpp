/*
 * Keeps at most one current scene beside a persistent one and swaps the current scene on request.
 * LoadScene and ReloadScene only record an index in pending_; ApplyPendingLoad later passes it to
 * DoLoad, which LoadSceneNow calls directly. DoLoad destroys the old scene before building the new
 * one. Objects given to KeepAcrossLoads move to the persistent scene and so survive the swap.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"

namespace engine {

// Build index -1 cannot clash with registered scenes, which count from 0.
SceneManager::SceneManager(EngineContext& engine)
    : engine_(engine), persistent_(std::make_unique<Scene>(engine, "KeptAcrossLoads", -1)) {
  engine_.scenes = this;
}

SceneManager::~SceneManager() {
  // The scenes go before engine_.scenes is cleared, so callbacks run by their teardown can still
  // reach the manager.
  current_.reset();
  persistent_.reset();
  if (engine_.scenes == this) engine_.scenes = nullptr;
}

int SceneManager::Register(std::string name, SceneBuilder builder) {
  entries_.push_back({std::move(name), std::move(builder)});
  return static_cast<int>(entries_.size()) - 1;
}

// With duplicate names the first one registered wins; a later one can be loaded only by index.
std::optional<int> SceneManager::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::vector<std::string> SceneManager::SceneNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.push_back(e.name);
  return names;
}

bool SceneManager::HasScene(std::string_view name) const { return IndexOf(name).has_value(); }

bool SceneManager::LoadScene(std::string_view name) {
  auto index = IndexOf(name);
  if (!index) {
    LogError("LoadScene: no scene named \"" + std::string(name) + "\" is registered");
    return false;
  }
  pending_ = *index;
  return true;
}

bool SceneManager::LoadScene(int buildIndex) {
  // DoLoad indexes entries_ unchecked, so a bad index must stop here. An earlier request stays
  // pending.
  if (buildIndex < 0 || buildIndex >= static_cast<int>(entries_.size())) {
    LogError("LoadScene: no scene has build index " + std::to_string(buildIndex));
    return false;
  }
  pending_ = buildIndex;
  return true;
}

void SceneManager::ReloadScene() {
  if (current_) pending_ = current_->buildIndex();
}

bool SceneManager::LoadSceneNow(std::string_view name) {
  auto index = IndexOf(name);
  if (!index) {
    LogError("LoadScene: no scene named \"" + std::string(name) + "\" is registered");
    return false;
  }
  pending_.reset();
  return DoLoad(*index);
}

void SceneManager::ApplyPendingLoad() {
  if (!pending_) return;
  const int index = *pending_;
  // Cleared before loading, so a LoadScene call from an Awake in the new scene is kept for the
  // next ApplyPendingLoad.
  pending_.reset();
  DoLoad(index);
}

bool SceneManager::DoLoad(int index) {
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  // Read before the old scene is freed. Loading "Menu", "Play" and "Play" again leaves previous_
  // at "Menu".
  if (current_ && current_->name() != entry.name) previous_ = current_->name();
  // The old scene goes first: its tasks are destroyed and its objects freed
  // before any object of the new scene exists.
  current_.reset();
  current_ = std::make_unique<Scene>(engine_, entry.name, index);
  current_->BeginBatch();
  if (entry.builder) entry.builder(*current_);
  current_->EndBatch();
  // The batch has closed, so active objects are awake, but their Start still waits for RunStarts.
  if (onLoaded_) onLoaded_(*current_);
  return true;
}

void SceneManager::KeepAcrossLoads(SceneObject& object) {
  Scene& from = object.GetScene();
  if (&from == persistent_.get()) return;
  if (object.Parent()) {
    LogError("KeepAcrossLoads: only root objects can be kept; \"" + object.name() + "\" has a parent");
    return;
  }
  std::unique_ptr<SceneObject> owned = from.DetachRoot(object);
  if (!owned) return;
  std::vector<SceneObject*> stack{owned.get()};
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    // Without the transfer these tasks would end with the old scene, whose destructor stops all it
    // holds.
    for (auto& comp : cur->Components()) from.tasks().TransferOwner(comp.get(), persistent_->tasks());
    for (auto& child : cur->Children()) stack.push_back(child.get());
  }
  persistent_->AdoptRoot(std::move(owned));
}

SceneObject* SceneManager::FindObject(std::string_view name) const {
  if (current_) {
    if (SceneObject* o = current_->Find(name)) return o;
  }
  return persistent_->Find(name);
}

}  // namespace engine

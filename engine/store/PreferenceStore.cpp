#include "engine/store/PreferenceStore.h"

namespace engine {

bool PreferenceStore::Open(const std::string& /*folder*/) { return true; }

}  // namespace engine

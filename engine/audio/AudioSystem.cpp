#include "engine/audio/AudioSystem.h"

namespace engine {

AudioSystem::~AudioSystem() { Shutdown(); }

bool AudioSystem::Init(bool /*headless*/) {
  ready_ = true;
  return true;
}

void AudioSystem::Shutdown() { ready_ = false; }

}  // namespace engine

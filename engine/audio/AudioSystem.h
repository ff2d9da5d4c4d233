// AudioSystem: the audio device (SDL2_mixer), or SDL's dummy driver headless.
#pragma once

namespace engine {

class AudioSystem {
 public:
  AudioSystem() = default;
  virtual ~AudioSystem();
  // Opens the device. Headless runs use the dummy driver and still record what played.
  bool Init(bool headless);
  void Shutdown();
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

}  // namespace engine

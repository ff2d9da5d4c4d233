// AudioClip: one sound loaded into memory in the device's format, shared by
// every source that plays it. Made by AudioSystem::LoadClip, never directly.
#pragma once

#include <string>

struct Mix_Chunk;

namespace engine {

class AudioClip {
 public:
  // `chunk` may be null: a silent clip (missing file, no device). The clip
  // owns the chunk and frees it on destruction.
  AudioClip(std::string name, Mix_Chunk* chunk, float duration);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  // Length in seconds (0 for a clip whose file is missing).
  float duration() const { return duration_; }
  // The mixer's sample data, or nullptr when the clip is silent.
  Mix_Chunk* chunk() const { return chunk_; }
  bool silent() const { return chunk_ == nullptr; }

 private:
  friend class AudioSystem;
  // Frees the sample data while the mixer is still open; the clip stays
  // valid as a silent clip (called when the audio system shuts down).
  void ReleaseChunk();

  std::string name_;
  Mix_Chunk* chunk_;
  float duration_;
};

}  // namespace engine

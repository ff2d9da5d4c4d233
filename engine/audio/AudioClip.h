// AudioClip: one sound, shared by every source that plays it. Short sounds are
// decoded into memory whole, in the device's format; long ones (music) stay in
// their file and are streamed by the mixer's one music stream while they play.
// Made by AudioSystem::LoadClip, never directly.
#pragma once

#include <string>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class AudioClip {
 public:
  // `chunk` may be null: a silent clip (missing file, no device). The clip
  // owns the chunk and frees it on destruction.
  AudioClip(std::string name, Mix_Chunk* chunk, float duration);
  // A streamed clip: `stream` (not null, owned) reads the file as it plays.
  AudioClip(std::string name, Mix_Music* stream, float duration);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  // Length in seconds (0 for a clip whose file is missing).
  float duration() const { return duration_; }
  // The mixer's sample data, or nullptr when the clip is silent or streamed.
  Mix_Chunk* chunk() const { return chunk_; }
  // The music stream of a streamed clip, else nullptr.
  Mix_Music* stream() const { return stream_; }
  bool streamed() const { return stream_ != nullptr; }
  bool silent() const { return chunk_ == nullptr && stream_ == nullptr; }

 private:
  friend class AudioSystem;
  // Frees the sample data (or the stream) while the mixer is still open; the
  // clip stays valid as a silent clip (called when the audio system shuts down).
  void ReleaseSamples();

  std::string name_;
  Mix_Chunk* chunk_ = nullptr;
  Mix_Music* stream_ = nullptr;
  float duration_;
};

}  // namespace engine

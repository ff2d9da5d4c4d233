// ScaledSprites: copies of sprites resampled to the exact size they are drawn
// at, for SDL's software renderer. That renderer scales a blended texture on
// every draw through two temporary surfaces and a per-pixel stretch, which
// makes the full-screen layers of the garden cost milliseconds each frame;
// an unscaled blend of a copy made once costs a fraction of it, and the
// copy's tent filter looks smoother than the renderer's sampling.
//
// Copies are made off the main thread: a sprite drawn at the same size for a
// few draws is queued, one worker decodes its PNG and resamples it, and the
// main thread turns finished pictures into textures a few per frame. Until
// then the sprite is drawn scaled as before, so nothing ever waits. Copies
// not drawn for a while are dropped.
//
// Main thread only, except for the worker it owns. Must be destroyed before
// its SDL renderer.
#pragma once

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <SDL.h>

#include "engine/render/Sprite.h"

namespace engine {

struct PixelBuffer;
class SpritePack;

// The whole-pixel rectangle nearest to `r` (copies are drawn unscaled, so at integer sizes).
inline SDL_Rect WholePixels(const SDL_FRect& r) {
  return {static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)), static_cast<int>(std::lround(r.w)),
          static_cast<int>(std::lround(r.h))};
}

class ScaledSprites {
 public:
  struct Settings {
    // Draws at one size before a copy of that size is queued (a sprite whose
    // scale animates passes through sizes too quickly to be worth copying).
    int drawsBeforeCopy = 8;
    // Frames a copy may go undrawn before it is dropped.
    long long framesKept = 3600;
    // Textures made from finished copies per frame (each is one copy of its pixels).
    int uploadsPerFrame = 2;
    // Pixels of all copies together; the least recently drawn go first beyond it.
    std::size_t pixelBudget = 8u * 1024u * 1024u;  // 32 MB
    // Sprites of at least this many pixels let their own texture go as soon
    // as a copy of them is made (Sprite::ReleaseTexture): the full-screen
    // layers' pictures are larger than the screen and are only ever drawn
    // resized. Drawn at a size without a copy, such a sprite is drawn from
    // another copy of it, stretched, until that size has one. 0: never.
    std::size_t releaseOriginalsFrom = kLargePicturePixels;
  };

  explicit ScaledSprites(SDL_Renderer* renderer);
  ScaledSprites(SDL_Renderer* renderer, const Settings& settings);
  ~ScaledSprites();
  ScaledSprites(const ScaledSprites&) = delete;
  ScaledSprites& operator=(const ScaledSprites&) = delete;

  // A finished copy. An opaque one (every pixel fully covered) has blending
  // off, so it is a plain copy of rows; the caller turns blending on to fade it.
  struct Copy {
    SDL_Texture* texture = nullptr;
    bool opaque = false;
    explicit operator bool() const { return texture != nullptr; }
  };

  // The copy of `sprite` at exactly `width` x `height` pixels, or an empty
  // Copy when there is none yet (the caller draws the sprite scaled). Counts
  // the draw towards making one. Sprites without a source file (made in
  // code) and sizes of more than twice the sprite's are never copied.
  Copy Find(const Sprite& sprite, int width, int height);
  // Queues a copy of `sprite` at `width` x `height` now, without waiting for
  // draws (sizes known in advance, such as the world's at the start). Same
  // limits as Find.
  void Prepare(const Sprite& sprite, int width, int height);
  // Draws `sprite` over `dst` (output pixels, y down) from its copy at that
  // exact size, tinted by `color`, and returns true; false, drawing nothing,
  // when there is no copy yet (or `dst` is the sprite's own size) and the
  // caller draws the sprite scaled. Counts the draw as Find does.
  bool Draw(SDL_Renderer* renderer, const Sprite& sprite, const SDL_Rect& dst, SDL_Color color);

  // Once a frame, before drawing: makes textures of finished copies and
  // drops copies that went undrawn too long.
  void BeginFrame();

  // While held, queued copies wait and the worker stays idle: the app holds
  // the copies it queues at start until its first frame is on screen, so
  // they do not compete with that frame for the CPU. Resume lets them go.
  void Hold();
  void Resume();
  bool held() const;

  // Tests: blocks until every queued copy is finished (not yet uploaded).
  // Resumes a held queue first.
  void WaitForWorker();
  // Blocks until every queued copy is finished and made a texture: for a
  // loading pause (the timedemo's warm-up) and tests, never mid-game.
  void FinishPending();
  // Copies with a texture.
  std::size_t readyCount() const;
  // Copies queued that the worker has not taken up yet.
  std::size_t queuedCount() const;

 private:
  struct Key {
    std::string file;
    int width = 0;
    int height = 0;
  };
  struct KeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return std::tie(a.width, a.height, a.file) < std::tie(b.width, b.height, b.file);
    }
  };
  struct KeyView {
    std::string_view file;
    int width = 0;
    int height = 0;
  };
  struct Entry {
    SDL_Texture* texture = nullptr;
    bool opaque = false;
    int draws = 0;
    bool queued = false;
    bool failed = false;  // the worker could not make it; never asked again
    bool quick = false;   // `texture` is MakeNow's stand-in until the worker's copy
    long long lastDrawn = 0;
    // The sprite to let go of its texture once this copy exists: only one
    // whose texture may go (Sprite::renderer set, as Assets' sprites have,
    // which live as long as the app), so never a sprite of shorter life.
    const Sprite* releases = nullptr;
  };
  struct Job {
    Key key;
    std::uint32_t format = 0;
    std::shared_ptr<const SpritePack> pack;  // the sprite's pixels, when not read from key.file
    std::size_t packEntry = 0;
  };
  struct Done {
    Key key;
    std::uint32_t format = 0;
    std::unique_ptr<PixelBuffer> pixels;  // null: failed
  };

  // The entry for a size `sprite` may be copied at, or null.
  Entry* EntryFor(const Sprite& sprite, int width, int height);
  void Queue(const Sprite& sprite, Entry& entry, const Key& key);
  // The largest finished copy of `file`, to stand in for a sprite whose own texture went.
  Copy StandIn(std::string_view file) const;
  // A quick copy of `sprite` at that size, made on this thread for a sprite
  // without a texture or any copy to draw (an entry made by Find), and the
  // worker's queued to replace it.
  Copy MakeNow(const Sprite& sprite, int width, int height);
  void WorkerLoop();
  void Upload(Done& done);
  void Evict();

  SDL_Renderer* renderer_;
  Settings settings_;
  std::map<Key, Entry, KeyLess> entries_;
  long long frame_ = 0;
  std::size_t pixelsHeld_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::deque<Done> done_;
  bool working_ = false;
  bool stopping_ = false;
  bool held_ = false;
  std::thread worker_;  // started with the first job
};

}  // namespace engine

/*
 * Keeps one entry per picture file and drawn size, which goes from counted draws to a queued job
 * to a texture. Find queues a size asked for often enough, the worker turns the job into a
 * PixelBuffer and passes it back through done_, and BeginFrame uploads a few results and evicts
 * old entries. The mutex guards the two queues and the worker's flags; entries_, the textures and
 * pixelsHeld_ are used without it, so they must stay on the main thread. A failure is remembered
 * in its entry and stops further queueing while that entry lives.
 */
#include "engine/render/ScaledSprites.h"

#include <SDL.h>

#include <cstring>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/LoadPicture.h"
#include "engine/render/Resample.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpritePack.h"

namespace engine {

namespace {

// The sprite's picture from its pack entry, in `format`; false when that
// format is not one the pack decodes to or the entry is damaged.
bool ReadFromPack(const SpritePack& pack, std::size_t entry, Uint32 format, PixelBuffer& out) {
  if (format != SDL_PIXELFORMAT_BGRA32 && format != SDL_PIXELFORMAT_RGBA32) return false;
  const SpritePack::Entry& e = pack.entry(entry);
  out.width = e.width;
  out.height = e.height;
  // Decode writes straight into this buffer, so it must have its full size first.
  out.bytes.resize(static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height) * 4u);
  return pack.Decode(entry, format == SDL_PIXELFORMAT_BGRA32, out.bytes.data());
}

// The picture (from the pack, else the PNG at `path`) in `format`, resampled
// to `width` x `height`; null when it cannot be read. Runs on the worker:
// touches no shared state.
std::unique_ptr<PixelBuffer> MakeCopy(const SpritePack* pack, std::size_t entry, const std::string& path,
                                      Uint32 format, int width, int height) {
  if (pack) {
    PixelBuffer source;
    // A failed decode is not final: the half-filled source is dropped and the PNG is tried below.
    if (ReadFromPack(*pack, entry, format, source)) return std::make_unique<PixelBuffer>(Resample(source, width, height));
  }
  SDL_Surface* pixels = LoadPicture(path, format);
  if (!pixels) return nullptr;
  PixelBuffer source;
  source.width = pixels->w;
  source.height = pixels->h;
  source.bytes.resize(static_cast<std::size_t>(pixels->w) * pixels->h * 4);
  SDL_LockSurface(pixels);
  // Row by row, because a surface's pitch may be larger than width * 4 while PixelBuffer has no
  // padding.
  for (int y = 0; y < pixels->h; ++y) {
    std::memcpy(source.Pixel(0, y), static_cast<const std::uint8_t*>(pixels->pixels) + static_cast<std::ptrdiff_t>(y) * pixels->pitch,
                static_cast<std::size_t>(pixels->w) * 4);
  }
  SDL_UnlockSurface(pixels);
  SDL_FreeSurface(pixels);
  return std::make_unique<PixelBuffer>(Resample(source, width, height));
}

}  // namespace

ScaledSprites::ScaledSprites(SDL_Renderer* renderer) : ScaledSprites(renderer, Settings{}) {}

ScaledSprites::ScaledSprites(SDL_Renderer* renderer, const Settings& settings)
    : renderer_(renderer), settings_(settings) {}

// The worker finishes the picture it is on and is joined before members go, since it still uses
// the mutex and queues. stopping_ also wakes a held worker, so no Resume is needed.
ScaledSprites::~ScaledSprites() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  for (auto& [key, entry] : entries_) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  }
}

ScaledSprites::Entry* ScaledSprites::EntryFor(const Sprite& sprite, int width, int height) {
  if (!renderer_ || !sprite.HasTexture() || sprite.file.empty() || width <= 0 || height <= 0) return nullptr;
  // A sprite 100 pixels wide may be copied at up to 200; 201 is refused.
  if (width > 2 * sprite.width || height > 2 * sprite.height) return nullptr;
  // KeyView lets the lookup on every draw go without building a std::string; a Key is made only
  // for a new size. Map nodes do not move, so the returned pointer holds until the entry is
  // erased.
  auto it = entries_.find(KeyView{sprite.file, width, height});
  if (it == entries_.end()) it = entries_.emplace(Key{sprite.file, width, height}, Entry{}).first;
  it->second.lastDrawn = frame_;
  const std::size_t pixels = static_cast<std::size_t>(sprite.width) * static_cast<std::size_t>(sprite.height);
  // With the default limit of 262144 pixels a 512 x 512 sprite qualifies. Upload does the
  // releasing, once a texture exists to draw instead.
  if (sprite.renderer && settings_.releaseOriginalsFrom > 0 && pixels >= settings_.releaseOriginalsFrom) {
    it->second.releases = &sprite;
  }
  return &it->second;
}

ScaledSprites::Copy ScaledSprites::Find(const Sprite& sprite, int width, int height) {
  Entry* e = EntryFor(sprite, width, height);
  if (!e) return {};
  if (e->texture) return {e->texture, e->opaque};
  if (e->queued || e->failed) return {};
  // With the default of 8, seven calls only count and the eighth queues the copy.
  if (++e->draws < settings_.drawsBeforeCopy) return {};
  Queue(sprite, *e, Key{sprite.file, width, height});
  return {};
}

void ScaledSprites::Prepare(const Sprite& sprite, int width, int height) {
  Entry* e = EntryFor(sprite, width, height);
  if (e && !e->texture && !e->queued && !e->failed) Queue(sprite, *e, Key{sprite.file, width, height});
}

bool ScaledSprites::Draw(SDL_Renderer* renderer, const Sprite& sprite, const SDL_Rect& dst, SDL_Color color) {
  if (dst.w == sprite.width && dst.h == sprite.height) return false;  // already its own size
  Copy copy = Find(sprite, dst.w, dst.h);
  if (!copy && sprite.textureReleased()) {
    // Its own texture went (or was never made): another copy stretched, else
    // the first copy made now, which costs about what making the texture
    // again would and holds only the drawn size afterwards.
    copy = StandIn(sprite.file);
    // Relies on the entry Find has just made; for a size Find refuses there is none, and MakeNow
    // returns an empty copy.
    if (!copy) copy = MakeNow(sprite, dst.w, dst.h);
  }
  if (!copy) return false;
  // The tint, alpha and blend mode stay on the texture, and one copy may serve several draws, so
  // each draw sets all three again. An opaque copy skips blending only at full alpha: at color.a
  // 128 it must blend to fade.
  SDL_SetTextureColorMod(copy.texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(copy.texture, color.a);
  SDL_SetTextureBlendMode(copy.texture, copy.opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderCopy(renderer, copy.texture, nullptr, &dst);
  return true;
}

ScaledSprites::Copy ScaledSprites::StandIn(std::string_view file) const {
  Copy best;
  int bestArea = 0;
  for (const auto& [key, e] : entries_) {
    // The largest area wins, as shrinking a picture loses less than enlarging a small one.
    if (e.texture && key.file == file && key.width * key.height > bestArea) {
      best = {e.texture, e.opaque};
      bestArea = key.width * key.height;
    }
  }
  return best;
}

ScaledSprites::Copy ScaledSprites::MakeNow(const Sprite& sprite, int width, int height) {
  auto it = entries_.find(KeyView{sprite.file, width, height});
  if (it == entries_.end() || it->second.failed || !sprite.pack) return {};
  Entry& e = it->second;
  // Bilinear, not the tent filter: a fraction of its time, and on screen
  // only until the worker's copy replaces it.
  PixelBuffer source;
  SDL_Texture* t = nullptr;
  bool opaque = true;
  if (ReadFromPack(*sprite.pack, sprite.packEntry, sprite.format, source)) {
    // This surface borrows source's bytes instead of copying them, so source must outlive it.
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(source.bytes.data(), source.width, source.height, 32,
                                                           source.width * 4, sprite.format);
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, sprite.format);
    if (from && to && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0) {
      t = SDL_CreateTexture(renderer_, sprite.format, SDL_TEXTUREACCESS_STATIC, width, height);
      if (t && SDL_UpdateTexture(t, nullptr, to->pixels, to->pitch) != 0) {
        SDL_DestroyTexture(t);
        t = nullptr;
      }
      for (int y = 0; y < height && opaque; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(to->pixels) + static_cast<std::ptrdiff_t>(y) * to->pitch;
        for (int x = 0; x < width && opaque; ++x) opaque = row[x * 4 + 3] == 255;
      }
    }
    SDL_FreeSurface(from);
    SDL_FreeSurface(to);
  }
  if (!t) return {};
  SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  e.texture = t;
  e.opaque = opaque;
  e.quick = true;
  pixelsHeld_ += static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Find may have queued this size already on the same draw; otherwise the job goes in at once,
  // without waiting for drawsBeforeCopy.
  if (!e.queued) Queue(sprite, e, it->first);
  return {e.texture, e.opaque};
}

void ScaledSprites::Queue(const Sprite& sprite, Entry& e, const Key& key) {
  Uint32 format = sprite.format;
  // A format of 0 means unknown, so the texture is asked first; the later tests depend on that
  // answer. Only four-byte formats with alpha go on to the worker.
  if ((format == 0 && SDL_QueryTexture(sprite.texture, &format, nullptr, nullptr, nullptr) != 0) ||
      SDL_BYTESPERPIXEL(format) != 4 || !SDL_ISPIXELFORMAT_ALPHA(format)) {
    e.failed = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!worker_.joinable()) {
      try {
        worker_ = std::thread([this] { WorkerLoop(); });
      } catch (const std::system_error&) {
        e.failed = true;  // no thread to spare: keep drawing scaled
        return;
      }
    }
    jobs_.push_back({key, format, sprite.pack, sprite.packEntry});
  }
  // Set after unlocking without a race: the worker never looks at entries, and Upload, which
  // clears the flag, runs on this same thread.
  e.queued = true;
  wake_.notify_one();
}

void ScaledSprites::BeginFrame() {
  ++frame_;
  std::deque<Done> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < settings_.uploadsPerFrame && !done_.empty(); ++i) {
      finished.push_back(std::move(done_.front()));
      done_.pop_front();
    }
  }
  // Uploading happens outside the lock, so the worker can hand over its next picture meanwhile.
  for (Done& d : finished) Upload(d);
  if (frame_ % 60 == 0 || pixelsHeld_ > settings_.pixelBudget) Evict();
}

void ScaledSprites::Upload(Done& done) {
  auto it = entries_.find(done.key);
  if (it == entries_.end()) return;  // dropped while it was being made
  Entry& e = it->second;
  e.queued = false;
  // The budget pass in Evict can drop an entry whose job is still running. If the size is then
  // queued again, two results arrive for one key, and the second ends here.
  if (e.texture && !e.quick) return;
  if (!done.pixels) {
    e.failed = true;
    LogWarning("sprites: could not read " + done.key.file + " to make a resized copy; it is drawn scaled");
    return;
  }
  if (e.texture) {  // MakeNow's quick copy (kept above if this one could not be made)
    SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
    e.quick = false;
    pixelsHeld_ -= static_cast<std::size_t>(done.key.width) * static_cast<std::size_t>(done.key.height);
  }
  const PixelBuffer& p = *done.pixels;
  SDL_Texture* t = SDL_CreateTexture(renderer_, done.format, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
  if (t && SDL_UpdateTexture(t, nullptr, p.bytes.data(), p.width * 4) != 0) {
    SDL_DestroyTexture(t);
    t = nullptr;
  }
  if (!t) {
    e.failed = true;
    return;
  }
  bool opaque = true;
  for (std::size_t i = 3; i < p.bytes.size() && opaque; i += 4) opaque = p.bytes[i] == 255;
  SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);  // smooth when it stands in at another size
  e.texture = t;
  e.opaque = opaque;
  if (e.releases) e.releases->ReleaseTexture();
  pixelsHeld_ += static_cast<std::size_t>(p.width) * p.height;
}

void ScaledSprites::Evict() {
  // Long undrawn copies go; then, over the budget, the least recently drawn.
  auto drop = [this](std::map<Key, Entry, KeyLess>::iterator it) {
    if (it->second.texture) {
      // Erasing an entry does not free its texture, so both that and the pixel count are settled
      // here first.
      SDL_DestroyTexture(it->second.texture);
      pixelsHeld_ -= static_cast<std::size_t>(it->first.width) * it->first.height;
    }
    return entries_.erase(it);
  };
  for (auto it = entries_.begin(); it != entries_.end();) {
    const Entry& e = it->second;
    const long long undrawn = frame_ - e.lastDrawn;
    // A size seen only in passing (an animated scale) is forgotten quickly.
    const bool passing = !e.texture && !e.failed && undrawn > 60;
    // Queued entries stay so that their result finds a home. A size last drawn in frame 100 and
    // never queued survives the pass at frame 120 (20 undrawn) and goes at 180 (80 undrawn).
    if (!e.queued && (undrawn > settings_.framesKept || passing)) {
      it = drop(it);
    } else {
      ++it;
    }
  }
  // By default nine 1280 x 720 copies (8294400 pixels) fit the budget of 8388608 and a tenth does
  // not.
  while (pixelsHeld_ > settings_.pixelBudget) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.texture && (oldest == entries_.end() || it->second.lastDrawn < oldest->second.lastDrawn)) {
        oldest = it;
      }
    }
    if (oldest == entries_.end()) break;
    drop(oldest);
  }
}

void ScaledSprites::WorkerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || (!held_ && !jobs_.empty()); });
      if (stopping_) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock as the pop, as is its clearing with the push to done_, so a waiter
      // never sees an empty queue and an idle worker while a picture is in between.
      working_ = true;
    }
    std::unique_ptr<PixelBuffer> pixels;
    try {
      pixels = MakeCopy(job.pack.get(), job.packEntry, job.key.file, job.format, job.key.width, job.key.height);
    } catch (const std::exception&) {
      pixels.reset();  // out of memory: reported as a failed copy
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.push_back({std::move(job.key), job.format, std::move(pixels)});
      working_ = false;
    }
    idle_.notify_all();
  }
  SDL_TLSCleanup();  // SDL's per-thread error text, for a thread it did not start
}

void ScaledSprites::Hold() {
  // A picture already being made is still finished; only taking the next job is stopped.
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void ScaledSprites::Resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!held_) return;
    held_ = false;
  }
  wake_.notify_all();
}

bool ScaledSprites::held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

void ScaledSprites::WaitForWorker() {
  // A held worker takes no jobs, so without this the wait would never end.
  Resume();
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !working_; });
}

void ScaledSprites::FinishPending() {
  Resume();
  // Each copy becomes a texture as soon as it is finished and its pixels go
  // at once, so only the few the worker is ahead by are alive together, not
  // every copy queued at start.
  for (;;) {
    Done d;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Wakes for each finished picture, and returns only when none is left, queued or in
      // progress.
      idle_.wait(lock, [this] { return !done_.empty() || (jobs_.empty() && !working_); });
      if (done_.empty()) return;
      d = std::move(done_.front());
      done_.pop_front();
    }
    Upload(d);
  }
}

std::size_t ScaledSprites::queuedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Leaves out the job in progress, so 0 does not mean the worker is done.
  return jobs_.size();
}

std::size_t ScaledSprites::readyCount() const {
  std::size_t n = 0;
  for (const auto& [key, e] : entries_) n += e.texture ? 1 : 0;
  return n;
}

}  // namespace engine

// NoticeBanner: one line the engine itself has to tell the player (progress
// that cannot be saved, for example), drawn by the app over everything at the
// top of the view for a few seconds of unscaled time from the first frame it
// is drawn in. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/TextTexture.h"

namespace engine {

class EngineContext;
class Renderer;
class Scene;

class NoticeBanner {
 public:
  explicit NoticeBanner(EngineContext& engine);
  ~NoticeBanner();
  NoticeBanner(const NoticeBanner&) = delete;
  NoticeBanner& operator=(const NoticeBanner&) = delete;

  // Replaces what is shown; `seconds` count from the next drawn frame.
  void Show(std::string text, float seconds);
  // The text while it is (or is about to be) shown, else "".
  const std::string& text() const { return text_; }
  bool showing() const { return !text_.empty(); }

  // Called after the scenes are drawn.
  void Draw(Renderer& renderer);

 private:
  EngineContext& engine_;
  std::unique_ptr<Scene> scratch_;  // owns the UI draw cache (rounded corners)
  std::string text_;
  float seconds_ = 0.0f;
  double shownSince_ = -1.0;  // unscaled time of the first drawn frame
  TextTexture texture_;
};

}  // namespace engine

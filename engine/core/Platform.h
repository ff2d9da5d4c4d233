// Platform: what the operating system offers the game beyond the window:
// opening a link, putting text on the clipboard, and hearing that the window
// lost or regained focus.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens a link with the system's handler. Returns false when it could not.
  virtual bool OpenURL(const std::string& url);
  // Every link asked for so far (tests read it; headless runs open nothing).
  const std::vector<std::string>& openedURLs() const { return opened_; }
  // The system's link handler; without one (headless runs, tests) links are
  // only recorded. The app with a window sets it.
  using LinkOpener = std::function<bool(const std::string& url)>;
  void SetLinkOpener(LinkOpener opener) { opener_ = std::move(opener); }

  // Puts text on the system clipboard. Returns false when it could not.
  virtual bool SetClipboardText(const std::string& text);
  // The text last put on the clipboard through here ("" before any); tests
  // read it, and headless runs keep it only here.
  const std::string& clipboardText() const { return clipboard_; }
  // The system's clipboard; without one (headless runs, tests) the text is
  // only kept. The app with a window sets it.
  using ClipboardWriter = std::function<bool(const std::string& text)>;
  void SetClipboardWriter(ClipboardWriter writer) { clipboardWriter_ = std::move(writer); }
  // The clipboard's text now (what a paste inserts): the system's when the
  // app with a window set a reader, else the text last put there.
  std::string GetClipboardText() const { return clipboardReader_ ? clipboardReader_() : clipboard_; }
  using ClipboardReader = std::function<std::string()>;
  void SetClipboardReader(ClipboardReader reader) { clipboardReader_ = std::move(reader); }

  // Calls fn(focused) whenever the window gains or loses focus, for as long as
  // `owner` (a component's alive token) lives.
  void AddFocusListener(std::weak_ptr<const void> owner, std::function<void(bool)> fn);
  void NotifyFocus(bool focused);

 private:
  struct Listener {
    std::weak_ptr<const void> owner;
    std::function<void(bool)> fn;
  };
  std::vector<Listener> listeners_;
  std::vector<std::string> opened_;
  LinkOpener opener_;
  std::string clipboard_;
  ClipboardWriter clipboardWriter_;
  ClipboardReader clipboardReader_;
};

}  // namespace engine

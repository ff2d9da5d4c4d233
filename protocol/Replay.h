// The replay of one run: everything from outside the simulation that the
// run's outcome depends on, so that the game's own simulation can play the
// run again (the verifier does, to know what a score is worth).
//
// File layout: the 4-byte magic "LDRp", one byte of format version, then one
// Zstandard frame (with its content size) holding the body:
//   build id (length + bytes), seed (8 bytes), frame count, claimed score and
//   treats (IEEE doubles), run duration in ms, the view size in pixels, the
//   engine clock at the run's start (game time, unscaled time, frame number,
//   time scale, the physics step carry), the frame times as a palette of
//   distinct values plus one palette index a frame, and the events.
// Integers are LEB128 varints (signed ones zigzagged); floats are their IEEE
// bits, so a replay gives the simulation exactly the floats play gave it.
//
// Touch positions are in whole canvas units (the 1920x1080 reference
// resolution of the UI; two thirds of a pixel in a 720-pixel view); the
// recorder snaps the positions the game sees to the same steps, so play and
// replay see the same floats. Touches are stored as differences to the touch
// event before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"

namespace protocol {

inline constexpr std::uint8_t kReplayFormatVersion = 1;
// The largest replay file anyone has to read (a 5-minute run takes a few KiB).
inline constexpr std::size_t kMaxReplayBytes = 256 * 1024;
// The most frames a replay may hold: an hour at 250 frames a second.
inline constexpr std::uint32_t kMaxReplayFrames = 900'000;
inline constexpr std::uint32_t kMaxReplayEvents = 2'000'000;
// Distinct frame times: the frame loop quantises them to whole milliseconds
// (at most 251 values) plus the headless loop's fixed 1/60 s.
inline constexpr std::uint32_t kMaxFrameTimePalette = 1024;
inline constexpr std::size_t kMaxBuildIdLength = 96;
// The longest frame the loop lets through (a stall counts as one slow frame).
inline constexpr float kMaxReplayFrameTime = 0.25f;
inline constexpr int kCanvasSubunits = 1;  // steps a canvas unit
inline constexpr float kCanvasReferenceHeight = 1080.0f;

enum class ReplayEventKind : std::uint8_t {
  kTouch = 0,      // finger, phase, x, y (canvas subunits): a touch of the frame's snapshot
  kMenuKey = 1,    // the menu key (Escape, back, Start) went down before the frame
  kFocusLost = 2,  // the window lost focus before the frame
  kAdReady = 3,    // value: the continuation video's readiness, as answered when asked in the frame
  kAdResult = 4,   // value: the continuation video ended (ReplayAdResult) at the start of the frame
  kViewSize = 5,   // x, y: the view's size in pixels from the frame on
};

// Phases of a touch event, as the input layer names them, plus kGone: the
// touch left the snapshot without an end (never made by the input layer, but
// written so that any snapshot sequence replays).
enum class ReplayTouchPhase : std::uint8_t { kBegan = 0, kMoved, kStationary, kEnded, kCanceled, kGone };
enum class ReplayAdResult : std::uint8_t { kFinished = 0, kSkipped, kFailed };

struct ReplayEvent {
  std::uint32_t frame = 0;  // 0-based frame of the run
  ReplayEventKind kind = ReplayEventKind::kTouch;
  std::int32_t finger = 0;
  std::uint8_t value = 0;   // the touch phase, readiness (0/1) or ad result
  std::int32_t x = 0;       // canvas units (touch) or pixels (view size)
  std::int32_t y = 0;
  friend bool operator==(const ReplayEvent&, const ReplayEvent&) = default;
};

// The engine clock at the moment the run's scene was built.
struct ReplayClock {
  double time = 0.0;
  double unscaledTime = 0.0;
  std::uint64_t frameCount = 0;
  float timeScale = 1.0f;
  float physicsCarry = 0.0f;  // game time not yet stepped by physics
  friend bool operator==(const ReplayClock&, const ReplayClock&) = default;
};

struct Replay {
  std::uint8_t formatVersion = kReplayFormatVersion;
  std::string buildId;
  std::uint64_t seed = 0;
  double score = 0.0;   // what the run claims: its final score
  double treats = 0.0;  // and the fish treats it picked up
  std::uint32_t durationMs = 0;  // the run's frame times added up
  int viewWidth = 1280;
  int viewHeight = 720;
  ReplayClock clock;
  std::vector<float> frameTimes;    // one a frame; their count is the frame count
  std::vector<ReplayEvent> events;  // by frame, in the order they happened
  friend bool operator==(const Replay&, const Replay&) = default;
};

// Why a replay was refused.
enum class ReplayRefusal {
  kTooLarge,
  kNotAReplay,
  kWrongVersion,
  kTruncated,
  kDamaged,
  kWrongBuild,
};
const char* ReplayRefusalName(ReplayRefusal refusal);  // "too-large", "not-a-replay", ...

struct ReplayReadError {
  ReplayRefusal refusal = ReplayRefusal::kDamaged;
  std::string reason;  // one line for people: "truncated: the events end early"
};

// Either the replay or why it was refused.
struct ReplayReadResult {
  bool ok() const { return error.reason.empty(); }
  Replay replay;
  ReplayReadError error;
};

// Writes the file. Fails only on values the format cannot hold (more frames
// or events than the limits, a frame time outside [0, kMaxReplayFrameTime],
// an event out of frame order, a build id too long) or on a file that would
// exceed kMaxReplayBytes.
engine::Result<std::string> WriteReplay(const Replay& replay);
// Reads a file; never crashes on any input. With `expectedBuildId` not empty,
// a replay of another build is refused (kWrongBuild).
ReplayReadResult ReadReplay(std::string_view bytes, std::string_view expectedBuildId = {});

// Canvas subunits <-> view pixels for a view `viewHeight` pixels tall: the
// one conversion both the recording and the replay use.
std::int32_t PixelsToCanvasSubunits(float pixels, int viewHeight);
float CanvasSubunitsToPixels(std::int32_t subunits, int viewHeight);

}  // namespace protocol

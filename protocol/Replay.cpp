/*
 * Packs a recorded run into a small file and reads it back, refusing input that breaks the
 * format's limits. A file is a magic text and a version byte, both uncompressed, then one
 * Zstandard frame holding the body. The body has no field tags, so WriteReplay and ReadReplay must
 * agree on the order and width of each value: build id, seed and header, frame-time palette and
 * indices, then events. Writer and Reader encode the single values, and the reader checks counts
 * against the bytes left before it reserves memory for them.
 */
#include "protocol/Replay.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

namespace protocol {
namespace {

constexpr char kMagic[4] = {'L', 'D', 'R', 'p'};
// Five bytes: the four of the magic and the version. Both stay outside the compressed body so that
// they can be checked before anything is unpacked.
constexpr std::size_t kPrefix = sizeof(kMagic) + 1;
// The body a file may unpack to: far above what the frame and event limits
// need in practice, and checked before anything is allocated.
constexpr std::size_t kMaxBodyBytes = 16u * 1024u * 1024u;
// Only the writer needs this; a Zstandard frame unpacks the same way whichever level made it.
constexpr int kCompressionLevel = 12;
constexpr int kMaxViewSide = 16384;
// 1048576 subunits either side of zero. A power of two is exact as a float, so the clamp in
// PixelsToCanvasSubunits compares against the true limit.
constexpr std::int32_t kMaxCanvasCoordinate = 1 << 20;
// A score or treat count no run comes near (a run scores about 10 points a second).
constexpr double kMaxClaim = 1e12;
constexpr double kMaxClockSeconds = 1e9;

// --- writing ---------------------------------------------------------------

class Writer {
 public:
  // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
  // 0x02. Values below 128 take one byte, the largest 64-bit values ten.
  void Varint(std::uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<char>((v & 0x7f) | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<char>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3. A plain cast would make -1 a ten-byte varint.
  void Signed(std::int64_t v) { Varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
  void Byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  // Written lowest byte first by shifting, so the file does not depend on the machine's byte
  // order.
  void Fixed64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Fixed32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // The bit pattern is stored, so the value comes back exactly, with no rounding through text.
  void Double(double d) { Fixed64(std::bit_cast<std::uint64_t>(d)); }
  void Float(float f) { Fixed32(std::bit_cast<std::uint32_t>(f)); }
  void Bytes(std::string_view s) { out_.append(s); }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// --- reading ---------------------------------------------------------------

// Bounds-checked reads over the unpacked body; the first failure sticks.
class Reader {
 public:
  // Keeps a view, not a copy, so the unpacked body must outlive the reader and the views Bytes
  // returns.
  explicit Reader(std::string_view in) : in_(in) {}
  bool failed() const { return failed_; }
  std::size_t left() const { return in_.size() - at_; }
  // Also true after a failure, since Fail moves to the end; ask failed() before trusting it.
  bool AtEnd() const { return at_ == in_.size(); }

  std::uint64_t Varint() {
    std::uint64_t v = 0;
    // Ten bytes at most, at shifts 0 to 63. A tenth byte that still announces another is a
    // failure, which also keeps the shift below 64.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= in_.size()) return Fail();
      const auto b = static_cast<std::uint8_t>(in_[at_++]);
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
    return Fail();
  }
  std::int64_t Signed() {
    const std::uint64_t z = Varint();
    // Undoes Writer::Signed: the lowest bit gives a mask of all zeros or all ones. For 3 that is 1
    // xor all ones, which is -2.
    return static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
  }
  std::uint8_t Byte() {
    if (at_ >= in_.size()) return static_cast<std::uint8_t>(Fail());
    return static_cast<std::uint8_t>(in_[at_++]);
  }
  std::uint64_t Fixed(int bytes) {
    // The whole width is checked first, so a value cut short is never put together from part of
    // its bytes.
    if (left() < static_cast<std::size_t>(bytes)) return Fail();
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(in_[at_++])) << (8 * i);
    return v;
  }
  double Double() { return std::bit_cast<double>(Fixed(8)); }
  float Float() { return std::bit_cast<float>(static_cast<std::uint32_t>(Fixed(4))); }
  std::string_view Bytes(std::size_t n) {
    if (left() < n) {
      Fail();
      return {};
    }
    const std::string_view s = in_.substr(at_, n);
    at_ += n;
    return s;
  }

 private:
  // Returns 0 and jumps to the end, so later reads that need a byte fail too. Callers can
  // therefore read several values and ask failed() once, but must ask before they believe a 0.
  std::uint64_t Fail() {
    failed_ = true;
    at_ = in_.size();
    return 0;
  }
  std::string_view in_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

bool ValidFrameTime(float dt) { return std::isfinite(dt) && dt >= 0.0f && dt <= kMaxReplayFrameTime; }
// Whole numbers only: 12 passes, 12.5 does not. Up to kMaxClaim a double holds each whole number
// exactly.
bool ValidClaim(double v) { return std::isfinite(v) && v >= 0.0 && v <= kMaxClaim && std::floor(v) == v; }
// Refuses the space as well as control characters and bytes beyond "~", whether char is signed or
// not.
bool ValidBuildId(std::string_view id) {
  if (id.empty() || id.size() > kMaxBuildIdLength) return false;
  for (const char c : id) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}
// Takes 64-bit values so that the reader can test raw varints before narrowing them to int.
bool ValidView(std::uint64_t w, std::uint64_t h) { return w >= 1 && h >= 1 && w <= kMaxViewSide && h <= kMaxViewSide; }

// The reason starts with the refusal's name, as in "truncated: the file ends inside its header".
// The replay in the result stays default-constructed, so nothing half read gets out.
ReplayReadResult Refuse(ReplayRefusal refusal, std::string reason) {
  ReplayReadResult r;
  r.error.refusal = refusal;
  r.error.reason = std::string(ReplayRefusalName(refusal)) + ": " + std::move(reason);
  return r;
}

struct ZstdContexts {
  struct CFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
  };
  struct DFree {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
  };
  std::unique_ptr<ZSTD_CCtx, CFree> c{ZSTD_createCCtx()};
  std::unique_ptr<ZSTD_DCtx, DFree> d{ZSTD_createDCtx()};
};
// One pair a thread: verifier workers read replays side by side.
ZstdContexts& Contexts() {
  // Made on a thread's first call and freed when the thread ends. Settings stay in the context
  // between calls, which is why WriteReplay resets it first.
  thread_local ZstdContexts contexts;
  return contexts;
}

}  // namespace

const char* ReplayRefusalName(ReplayRefusal refusal) {
  switch (refusal) {
    case ReplayRefusal::kTooLarge: return "too-large";
    case ReplayRefusal::kNotAReplay: return "not-a-replay";
    case ReplayRefusal::kWrongVersion: return "wrong-version";
    case ReplayRefusal::kTruncated: return "truncated";
    case ReplayRefusal::kDamaged: return "damaged";
    case ReplayRefusal::kWrongBuild: return "wrong-build";
  }
  // Reached only by a value outside the enum.
  return "damaged";
}

// Scales by the view's height alone, so the same relative place gives the same canvas place at any
// resolution. A height of 0 or less counts as 1, which avoids a division by zero.
std::int32_t PixelsToCanvasSubunits(float pixels, int viewHeight) {
  const float canvas = pixels * (kCanvasReferenceHeight / static_cast<float>(viewHeight > 0 ? viewHeight : 1));
  const float sub = std::round(canvas * static_cast<float>(kCanvasSubunits));
  const float limit = static_cast<float>(kMaxCanvasCoordinate);
  // The negated tests also catch NaN, which compares false with everything and ends at the lower
  // limit here. Converting NaN or an out-of-range float to an integer would be undefined.
  if (!(sub > -limit)) return -kMaxCanvasCoordinate;
  if (!(sub < limit)) return kMaxCanvasCoordinate;
  return static_cast<std::int32_t>(sub);
}

// Inverse of PixelsToCanvasSubunits for the same view height, apart from the rounding to whole
// subunits and the clamp.
float CanvasSubunitsToPixels(std::int32_t subunits, int viewHeight) {
  const float canvas = static_cast<float>(subunits) / static_cast<float>(kCanvasSubunits);
  return canvas * (static_cast<float>(viewHeight > 0 ? viewHeight : 1) / kCanvasReferenceHeight);
}

// Builds the body in memory, then compresses it behind the prefix. An error return drops the
// partial body, so the caller gets a whole file or none.
engine::Result<std::string> WriteReplay(const Replay& r) {
  using R = engine::Result<std::string>;
  if (!ValidBuildId(r.buildId)) return R::Error("the build id must be 1 to 96 printable characters");
  if (r.frameTimes.size() > kMaxReplayFrames) return R::Error("more frames than a replay may hold");
  if (r.events.size() > kMaxReplayEvents) return R::Error("more events than a replay may hold");
  if (!ValidClaim(r.score) || !ValidClaim(r.treats)) return R::Error("the score and treats must be whole, 0 or more");
  // A negative side becomes 0, which ValidView refuses as below 1.
  if (!ValidView(static_cast<std::uint64_t>(std::max(r.viewWidth, 0)), static_cast<std::uint64_t>(std::max(r.viewHeight, 0)))) {
    return R::Error("the view size is out of range");
  }
  Writer w;
  // ReadReplay takes the values from here on in this same order; a change to one side needs the
  // same change to the other and a new format version.
  w.Varint(r.buildId.size());
  w.Bytes(r.buildId);
  w.Fixed64(r.seed);
  w.Varint(r.frameTimes.size());
  w.Double(r.score);
  w.Double(r.treats);
  w.Varint(r.durationMs);
  w.Varint(static_cast<std::uint64_t>(r.viewWidth));
  w.Varint(static_cast<std::uint64_t>(r.viewHeight));
  w.Double(r.clock.time);
  w.Double(r.clock.unscaledTime);
  w.Varint(r.clock.frameCount);
  w.Float(r.clock.timeScale);
  w.Float(r.clock.physicsCarry);

  // Frame times: the distinct values in order of first use, then an index a
  // frame (a vsync-paced window uses a handful of values, mostly one or two).
  std::vector<float> palette;
  // Keyed by bit pattern, not by float equality, so 0.0 and -0.0 stay apart and each frame gets
  // back exactly the time it was recorded with.
  std::unordered_map<std::uint32_t, std::uint32_t> indexOf;
  std::vector<std::uint32_t> indices;
  indices.reserve(r.frameTimes.size());
  for (const float dt : r.frameTimes) {
    if (!ValidFrameTime(dt)) return R::Error("a frame time is outside 0 to 0.25 s");
    // The palette's size before the push is the index a new value will get. Times 0.016, 0.016,
    // 0.033 give the palette 0.016, 0.033 and the indices 0, 0, 1.
    const auto [it, added] = indexOf.try_emplace(std::bit_cast<std::uint32_t>(dt), static_cast<std::uint32_t>(palette.size()));
    if (added) palette.push_back(dt);
    indices.push_back(it->second);
  }
  if (palette.size() > kMaxFrameTimePalette) return R::Error("too many distinct frame times (are they quantised?)");
  w.Varint(palette.size());
  for (const float dt : palette) w.Float(dt);
  // Each index takes at least one byte, which ReadReplay relies on when it checks the frame count
  // against the bytes left.
  for (const std::uint32_t i : indices) w.Varint(i);

  // Touches are written as differences to the touch before them (finger and
  // place): a tap's end is where it began, a swipe moves a little a frame.
  w.Varint(r.events.size());
  std::uint32_t frame = 0;
  std::int64_t lastFinger = 0;
  std::int64_t lastX = 0;
  std::int64_t lastY = 0;
  for (const ReplayEvent& e : r.events) {
    // Events must be sorted by frame, though several may share one: frames 5, 5, 9 are written as
    // 5, 0, 4. The test keeps the unsigned difference from wrapping, and a replay without frames
    // can hold no events.
    if (e.frame < frame || e.frame >= r.frameTimes.size()) return R::Error("an event is out of frame order");
    w.Varint(e.frame - frame);
    frame = e.frame;
    // The enum's number goes into the file, so renumbering ReplayEventKind changes the format.
    w.Byte(static_cast<std::uint8_t>(e.kind));
    switch (e.kind) {
      case ReplayEventKind::kTouch:
        if (e.value > static_cast<std::uint8_t>(ReplayTouchPhase::kGone)) return R::Error("a touch phase is unknown");
        // The last values are 64-bit, so the difference between two extreme 32-bit values cannot
        // overflow. Touches at x 100 and 103 are written as 100 and 3; other events in between
        // leave these last values alone.
        w.Signed(e.finger - lastFinger);
        w.Byte(e.value);
        w.Signed(e.x - lastX);
        w.Signed(e.y - lastY);
        lastFinger = e.finger;
        lastX = e.x;
        lastY = e.y;
        break;
      case ReplayEventKind::kMenuKey:
      case ReplayEventKind::kFocusLost:
        break;
      case ReplayEventKind::kAdReady:
        // Any nonzero value is written as 1, since the reader refuses anything above that.
        w.Byte(e.value != 0 ? 1 : 0);
        break;
      case ReplayEventKind::kAdResult:
        if (e.value > static_cast<std::uint8_t>(ReplayAdResult::kFailed)) return R::Error("an ad result is unknown");
        w.Byte(e.value);
        break;
      case ReplayEventKind::kViewSize:
        if (!ValidView(static_cast<std::uint64_t>(std::max(e.x, 0)), static_cast<std::uint64_t>(std::max(e.y, 0)))) {
          return R::Error("a view size is out of range");
        }
        // A view-size event carries its width and height in x and y, as full values and not as
        // differences.
        w.Varint(static_cast<std::uint64_t>(e.x));
        w.Varint(static_cast<std::uint64_t>(e.y));
        break;
      default:
        return R::Error("an event kind is unknown");
    }
  }

  const std::string& body = w.out();
  // The same cap as in ReadReplay, which would refuse a larger body.
  if (body.size() > kMaxBodyBytes) return R::Error("the replay is too large");
  std::string file(kMagic, sizeof(kMagic));
  file.push_back(static_cast<char>(kReplayFormatVersion));
  // Room for the worst case, so that incompressible data still fits; the file is trimmed to the
  // packed size afterwards.
  const std::size_t bound = ZSTD_compressBound(body.size());
  file.resize(kPrefix + bound);
  ZSTD_CCtx* c = Contexts().c.get();
  // The context may hold state and parameters from an earlier replay on this thread.
  ZSTD_CCtx_reset(c, ZSTD_reset_session_and_parameters);
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, kCompressionLevel);
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);  // a damaged file is told from a valid one
  // ReadReplay sizes its buffer from this field and refuses a frame that lacks it.
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 1);
  const std::size_t packed = ZSTD_compress2(c, file.data() + kPrefix, bound, body.data(), body.size());
  if (ZSTD_isError(packed)) return R::Error(std::string("compression failed: ") + ZSTD_getErrorName(packed));
  file.resize(kPrefix + packed);
  // Can only be tested now, because the limit is on the packed file and not on the body.
  if (file.size() > kMaxReplayBytes) return R::Error("the replay is larger than 256 KiB");
  return R::Ok(std::move(file));
}

// Tests run from cheap to costly: file size, magic, version, the frame's shape, then the unpacked
// body. The first one that fails decides the refusal. An empty `expectedBuildId` accepts a replay
// of any build.
ReplayReadResult ReadReplay(std::string_view bytes, std::string_view expectedBuildId) {
  if (bytes.size() > kMaxReplayBytes) {
    return Refuse(ReplayRefusal::kTooLarge, std::to_string(bytes.size()) + " bytes, the limit is " +
                                                std::to_string(kMaxReplayBytes));
  }
  // Compares only the bytes that are there, so a file cut down to "LD" passes here and is reported
  // as truncated below, not as something other than a replay.
  const std::size_t magicSeen = std::min(bytes.size(), sizeof(kMagic));
  if (std::memcmp(bytes.data(), kMagic, magicSeen) != 0) {
    return Refuse(ReplayRefusal::kNotAReplay, "the file does not start as a replay does");
  }
  if (bytes.size() < kPrefix) return Refuse(ReplayRefusal::kTruncated, "the file ends inside its header");
  const auto version = static_cast<std::uint8_t>(bytes[sizeof(kMagic)]);
  // Tested before the body is touched, since another version may lay it out differently.
  if (version != kReplayFormatVersion) {
    return Refuse(ReplayRefusal::kWrongVersion, "format version " + std::to_string(version) + ", this build reads " +
                                                    std::to_string(kReplayFormatVersion));
  }
  const std::string_view frame = bytes.substr(kPrefix);
  // A Zstandard frame starts with its magic number, then a header of a few
  // bytes; with the magic right, an unreadable header is a cut one.
  static constexpr unsigned char kZstdMagic[4] = {0x28, 0xb5, 0x2f, 0xfd};
  if (std::memcmp(frame.data(), kZstdMagic, std::min(frame.size(), sizeof(kZstdMagic))) != 0) {
    return Refuse(ReplayRefusal::kDamaged, "the compressed body is not readable");
  }
  if (frame.size() <= sizeof(kZstdMagic) ||
      ZSTD_getFrameContentSize(frame.data(), frame.size()) == ZSTD_CONTENTSIZE_ERROR) {
    return Refuse(ReplayRefusal::kTruncated, "the file ends inside the compressed body's header");
  }
  // Finds the frame's end from its block headers, without unpacking anything.
  const std::size_t frameSize = ZSTD_findFrameCompressedSize(frame.data(), frame.size());
  // A frame whose blocks run past the end of the file: a cut file (a
  // damaged block that claims too much length reads the same).
  if (ZSTD_isError(frameSize)) return Refuse(ReplayRefusal::kTruncated, "the compressed body ends early");
  // The file must be exactly one frame; a second frame or stray bytes behind it are refused.
  if (frameSize != frame.size()) return Refuse(ReplayRefusal::kDamaged, "bytes follow the compressed body");
  const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  // The size is the file's own claim, so it is capped before it decides an allocation.
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > kMaxBodyBytes) {
    return Refuse(ReplayRefusal::kDamaged, "the body's size is missing or too large");
  }
  std::string body(static_cast<std::size_t>(size), '\0');
  // The output is limited to the claimed size, and unpacking also verifies the checksum the writer
  // asked for. A body shorter than claimed is caught by the comparison below.
  const std::size_t got = ZSTD_decompressDCtx(Contexts().d.get(), body.data(), body.size(), frame.data(), frame.size());
  if (ZSTD_isError(got) || got != body.size()) {
    return Refuse(ReplayRefusal::kDamaged, std::string("the body does not unpack: ") +
                                               (ZSTD_isError(got) ? ZSTD_getErrorName(got) : "wrong size"));
  }

  Reader in(body);
  ReplayReadResult result;
  Replay& r = result.replay;
  r.formatVersion = version;
  const auto damaged = [](const char* why) { return Refuse(ReplayRefusal::kDamaged, why); };

  const std::uint64_t idLength = in.Varint();
  if (in.failed() || idLength == 0 || idLength > kMaxBuildIdLength) return damaged("the build id is missing or too long");
  r.buildId = std::string(in.Bytes(static_cast<std::size_t>(idLength)));
  if (in.failed() || !ValidBuildId(r.buildId)) return damaged("the build id is not printable");
  // Tested as soon as the id is known, so a replay of another build is reported as such even if
  // later values would be refused too.
  if (!expectedBuildId.empty() && r.buildId != expectedBuildId) {
    return Refuse(ReplayRefusal::kWrongBuild, "made by build " + r.buildId + ", this is build " + std::string(expectedBuildId));
  }
  r.seed = in.Fixed(8);
  const std::uint64_t frames = in.Varint();
  r.score = in.Double();
  r.treats = in.Double();
  const std::uint64_t duration = in.Varint();
  const std::uint64_t viewW = in.Varint();
  const std::uint64_t viewH = in.Varint();
  r.clock.time = in.Double();
  r.clock.unscaledTime = in.Double();
  r.clock.frameCount = in.Varint();
  r.clock.timeScale = in.Float();
  r.clock.physicsCarry = in.Float();
  // One test covers the header reads above, as failures stick. It comes before the range tests
  // because a failed read gives 0, which would otherwise be blamed on the view size or pass as a
  // real value.
  if (in.failed()) return damaged("the header ends early");
  if (frames > kMaxReplayFrames) return damaged("more frames than a replay may hold");
  if (!ValidClaim(r.score) || !ValidClaim(r.treats)) return damaged("the claimed score or treats are not whole numbers");
  // Read as 64 bits and narrowed only after the test, so a huge duration is refused and not cut
  // down to a plausible one.
  if (duration > std::numeric_limits<std::uint32_t>::max()) return damaged("the duration is out of range");
  r.durationMs = static_cast<std::uint32_t>(duration);
  if (!ValidView(viewW, viewH)) return damaged("the view size is out of range");
  r.viewWidth = static_cast<int>(viewW);
  r.viewHeight = static_cast<int>(viewH);
  const ReplayClock& c = r.clock;
  // The finite tests are needed beside the bounds: NaN is neither below 0 nor above a limit and
  // would pass those alone.
  if (!std::isfinite(c.time) || !std::isfinite(c.unscaledTime) || c.time < 0.0 || c.unscaledTime < 0.0 ||
      c.time > kMaxClockSeconds || c.unscaledTime > kMaxClockSeconds || !std::isfinite(c.timeScale) ||
      c.timeScale < 0.0f || c.timeScale > 100.0f || !std::isfinite(c.physicsCarry) || c.physicsCarry < 0.0f ||
      c.physicsCarry > 1.0f) {
    return damaged("the start clock is out of range");
  }

  const std::uint64_t paletteSize = in.Varint();
  // Each palette entry takes four bytes, so the claimed size must fit in what is left. Frames
  // without a palette are refused, as no index could then be valid.
  if (in.failed() || paletteSize > kMaxFrameTimePalette || (frames > 0 && paletteSize == 0) ||
      paletteSize * 4 > in.left()) {
    return damaged("the frame-time palette is out of range");
  }
  std::vector<float> palette(static_cast<std::size_t>(paletteSize));
  for (float& dt : palette) {
    dt = in.Float();
    if (!ValidFrameTime(dt)) return damaged("a frame time is outside 0 to 0.25 s");
  }
  // With at least one byte an index, more frames than bytes left cannot be true. Testing that
  // first keeps a false count from reserving memory.
  if (frames > in.left()) return damaged("the frame times end early");
  r.frameTimes.reserve(static_cast<std::size_t>(frames));
  for (std::uint64_t f = 0; f < frames; ++f) {
    const std::uint64_t i = in.Varint();
    // A failed read gives 0, which is a valid index, so failed() must be asked as well.
    if (in.failed() || i >= paletteSize) return damaged("a frame time index is out of range");
    r.frameTimes.push_back(palette[static_cast<std::size_t>(i)]);
  }

  const std::uint64_t events = in.Varint();
  // Every event takes at least two bytes, which bounds the allocation.
  if (in.failed() || events > kMaxReplayEvents || events * 2 > in.left()) return damaged("the event count is out of range");
  r.events.reserve(static_cast<std::size_t>(events));
  std::uint64_t frameAt = 0;
  std::int64_t lastFinger = 0;
  std::int64_t lastX = 0;
  std::int64_t lastY = 0;
  for (std::uint64_t n = 0; n < events; ++n) {
    ReplayEvent e;
    // Adds up the writer's differences: 5, 0, 4 give frames 5, 5, 9. A failed read adds 0 and
    // could pass the range test alone.
    frameAt += in.Varint();
    if (in.failed() || frameAt >= frames) return damaged("an event lies beyond the last frame");
    e.frame = static_cast<std::uint32_t>(frameAt);
    // Stays a plain byte until the switch has matched it, so an unknown number never becomes a
    // ReplayEventKind.
    const std::uint8_t kind = in.Byte();
    switch (kind) {
      case static_cast<std::uint8_t>(ReplayEventKind::kTouch): {
        // Differences beyond the ranges are refused before they can overflow.
        const std::int64_t dFinger = in.Signed();
        e.value = in.Byte();
        const std::int64_t dx = in.Signed();
        const std::int64_t dy = in.Signed();
        // Two 32-bit finger ids differ by less than 2^32, so this refuses no valid step, while
        // adding it to a last value within 32 bits stays far from the 64-bit limits.
        constexpr std::int64_t kMaxStep = std::int64_t{1} << 33;
        if (dFinger < -kMaxStep || dFinger > kMaxStep || dx < -kMaxStep || dx > kMaxStep || dy < -kMaxStep ||
            dy > kMaxStep) {
          return damaged("a touch is out of range");
        }
        const std::int64_t finger = lastFinger + dFinger;
        const std::int64_t x = lastX + dx;
        const std::int64_t y = lastY + dy;
        if (finger < std::numeric_limits<std::int32_t>::min() || finger > std::numeric_limits<std::int32_t>::max() ||
            e.value > static_cast<std::uint8_t>(ReplayTouchPhase::kGone) || x < -kMaxCanvasCoordinate ||
            x > kMaxCanvasCoordinate || y < -kMaxCanvasCoordinate || y > kMaxCanvasCoordinate) {
          return damaged("a touch is out of range");
        }
        e.finger = static_cast<std::int32_t>(finger);
        e.x = static_cast<std::int32_t>(x);
        e.y = static_cast<std::int32_t>(y);
        // Updated only after the range test, so the next touch starts from values known to be in
        // range.
        lastFinger = finger;
        lastX = x;
        lastY = y;
        break;
      }
      case static_cast<std::uint8_t>(ReplayEventKind::kMenuKey):
      case static_cast<std::uint8_t>(ReplayEventKind::kFocusLost):
        break;
      case static_cast<std::uint8_t>(ReplayEventKind::kAdReady):
        e.value = in.Byte();
        if (e.value > 1) return damaged("an ad readiness is out of range");
        break;
      case static_cast<std::uint8_t>(ReplayEventKind::kAdResult):
        e.value = in.Byte();
        if (e.value > static_cast<std::uint8_t>(ReplayAdResult::kFailed)) return damaged("an ad result is unknown");
        break;
      case static_cast<std::uint8_t>(ReplayEventKind::kViewSize): {
        const std::uint64_t w = in.Varint();
        const std::uint64_t h = in.Varint();
        if (!ValidView(w, h)) return damaged("a view size is out of range");
        e.x = static_cast<std::int32_t>(w);
        e.y = static_cast<std::int32_t>(h);
        break;
      }
      default:
        return damaged("an event kind is unknown");
    }
    e.kind = static_cast<ReplayEventKind>(kind);
    // The zeros of a failed read can pass the value tests above, so an event cut short has to be
    // caught here, before it is stored.
    if (in.failed()) return damaged("the events end early");
    r.events.push_back(e);
  }
  // Leftover bytes mean the counts and the contents disagree, so the replay is refused even though
  // each value was valid.
  if (!in.AtEnd()) return damaged("bytes follow the events");
  return result;
}

}  // namespace protocol

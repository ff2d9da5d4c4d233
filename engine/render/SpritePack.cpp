/*
 * Stores many pictures in one file, each compressed by zstd on its own so that one can be decoded
 * without the rest. Write lays out the magic, a count, a table of sizes, offsets and names, then
 * the frames. Open reads the whole file into memory and checks every table entry, and Find and
 * Decode rely on those checks when they index into it. Open hands the pack out as a pointer to
 * const, and decoding changes nothing in it. Open, Decode and Write report failure by null or
 * false, with a text in the optional error string.
 */
#include "engine/render/SpritePack.h"

#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>

namespace engine {

namespace {

constexpr char kMagic[8] = {'L', 'D', 'S', 'P', 'A', 'C', 'K', '1'};
// Far above any picture the game has (its largest is 2048 x 512), low enough
// that width * height * 4 cannot overflow anything.
constexpr std::uint32_t kMaxSide = 16384;
// A pack is read whole; anything this large is not one.
constexpr std::uintmax_t kMaxFileBytes = 512u * 1024u * 1024u;

void Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Builds the value from the last byte down, so it does not depend on the machine's byte order:
// bytes 2, 1 give 1 * 256 + 2 = 258.
std::uint64_t ReadLE(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void PutLE(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::size_t PixelBytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
}

}  // namespace

std::shared_ptr<const SpritePack> SpritePack::Open(const std::string& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Fail(error, "not a regular file");
    return nullptr;
  }
  const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
  if (ec || fileSize > kMaxFileBytes) {
    Fail(error, ec ? ec.message() : "too large to be a sprite pack");
    return nullptr;
  }
  auto pack = std::make_shared<SpritePack>();
  pack->path_ = path;
  pack->data_.resize(static_cast<std::size_t>(fileSize));
  {
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(pack->data_.data()), static_cast<std::streamsize>(fileSize))) {
      Fail(error, "cannot be read");
      return nullptr;
    }
  }
  const std::vector<std::uint8_t>& d = pack->data_;
  std::size_t at = 0;
  // at never passes d.size(), so the subtraction cannot wrap, as at + bytes might.
  auto need = [&](std::size_t bytes) { return d.size() - at >= bytes; };
  if (!need(sizeof kMagic + 4) || std::memcmp(d.data(), kMagic, sizeof kMagic) != 0) {
    Fail(error, "not a sprite pack (bad magic)");
    return nullptr;
  }
  at = sizeof kMagic;
  const auto count = static_cast<std::size_t>(ReadLE(d.data() + at, 4));
  at += 4;
  // Every entry takes at least 26 bytes of table: a count beyond that is damage.
  if (count > (d.size() - at) / 26) {
    Fail(error, "damaged table (count)");
    return nullptr;
  }
  pack->entries_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!need(26)) {
      Fail(error, "damaged table (truncated)");
      return nullptr;
    }
    Entry e;
    const auto w = static_cast<std::uint32_t>(ReadLE(d.data() + at, 4));
    const auto h = static_cast<std::uint32_t>(ReadLE(d.data() + at + 4, 4));
    e.offset = ReadLE(d.data() + at + 8, 8);
    e.size = ReadLE(d.data() + at + 16, 8);
    const auto nameLength = static_cast<std::size_t>(ReadLE(d.data() + at + 24, 2));
    at += 26;
    if (!need(nameLength) || nameLength == 0) {
      Fail(error, "damaged table (name)");
      return nullptr;
    }
    e.name.assign(reinterpret_cast<const char*>(d.data() + at), nameLength);
    at += nameLength;
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
      Fail(error, "picture '" + e.name + "' has an unusable size");
      return nullptr;
    }
    e.width = static_cast<int>(w);
    e.height = static_cast<int>(h);
    // Compared by subtraction because offset + size could wrap round 64 bits. In a 1000-byte file
    // with offset 900, a size of 100 passes and 101 does not.
    if (e.size == 0 || e.offset > d.size() || e.size > d.size() - e.offset) {
      Fail(error, "picture '" + e.name + "' lies outside the file");
      return nullptr;
    }
    pack->entries_.push_back(std::move(e));
  }
  // Indices are sorted instead of entries, so an index keeps meaning the entry's place in the
  // file.
  pack->byName_.resize(count);
  for (std::size_t i = 0; i < count; ++i) pack->byName_[i] = i;
  const std::vector<Entry>& entries = pack->entries_;
  std::sort(pack->byName_.begin(), pack->byName_.end(),
            [&entries](std::size_t x, std::size_t y) { return entries[x].name < entries[y].name; });
  for (std::size_t i = 1; i < count; ++i) {
    if (entries[pack->byName_[i - 1]].name == entries[pack->byName_[i]].name) {
      Fail(error, "picture '" + entries[pack->byName_[i]].name + "' is in it twice");
      return nullptr;
    }
  }
  return pack;
}

std::optional<std::size_t> SpritePack::Find(std::string_view name) const {
  auto it = std::lower_bound(byName_.begin(), byName_.end(), name,
                             [this](std::size_t i, std::string_view n) { return entries_[i].name < n; });
  if (it == byName_.end() || entries_[*it].name != name) return std::nullopt;
  return *it;
}

// out must have room for the entry's width * height * 4 bytes. On failure it may be partly
// written.
bool SpritePack::Decode(std::size_t index, bool bgra, std::uint8_t* out, std::string* error) const {
  if (index >= entries_.size()) {
    Fail(error, "no such picture");
    return false;
  }
  const Entry& e = entries_[index];
  const std::size_t bytes = PixelBytes(e.width, e.height);
  const std::uint8_t* frame = data_.data() + e.offset;
  // The frame must hold exactly this picture: a frame of another size would
  // leave pixels unwritten or be cut short.
  if (ZSTD_getFrameContentSize(frame, static_cast<std::size_t>(e.size)) != bytes) {
    Fail(error, "picture '" + e.name + "': frame does not hold " + std::to_string(e.width) + "x" +
                    std::to_string(e.height) + " pixels");
    return false;
  }
  // One decoding context a thread, kept: making one allocates its tables.
  struct ContextDeleter {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
  };
  // Being per thread, it also lets several threads decode from one pack at once without sharing
  // state.
  thread_local std::unique_ptr<ZSTD_DCtx, ContextDeleter> context(ZSTD_createDCtx());
  if (!context) {
    Fail(error, "out of memory");
    return false;
  }
  const std::size_t got = ZSTD_decompressDCtx(context.get(), out, bytes, frame, static_cast<std::size_t>(e.size));
  // The size in the frame's header is only a claim, so the count really produced is checked as
  // well.
  if (ZSTD_isError(got) || got != bytes) {
    Fail(error, "picture '" + e.name + "': " + (ZSTD_isError(got) ? ZSTD_getErrorName(got) : "short frame"));
    return false;
  }
  // Pictures are stored as BGRA, so RGBA needs bytes 0 and 2 exchanged: 10, 20, 30, 255 becomes
  // 30, 20, 10, 255.
  if (!bgra) {
    for (std::size_t i = 0; i < bytes; i += 4) std::swap(out[i], out[i + 2]);
  }
  return true;
}

bool SpritePack::Write(const std::string& path, const std::vector<Picture>& pictures, int level,
                       std::string* error) {
  // These are the limits Open applies to names and sides, checked before the slow compression
  // begins.
  for (const Picture& p : pictures) {
    if (p.name.empty() || p.name.size() > std::numeric_limits<std::uint16_t>::max()) {
      Fail(error, "a picture name must have 1 to 65535 bytes");
      return false;
    }
    if (p.width <= 0 || p.height <= 0 || static_cast<std::uint32_t>(p.width) > kMaxSide ||
        static_cast<std::uint32_t>(p.height) > kMaxSide || p.bgra.size() != PixelBytes(p.width, p.height)) {
      Fail(error, "picture '" + p.name + "' has an unusable size or the wrong number of pixels");
      return false;
    }
  }
  {
    std::vector<std::string_view> names;
    for (const Picture& p : pictures) names.push_back(p.name);
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
      Fail(error, "two pictures are named '" + std::string(*std::adjacent_find(names.begin(), names.end())) + "'");
      return false;
    }
  }

  // Compressing at a high level is slow (about 10 MB/s): a few threads share it.
  std::vector<std::vector<std::uint8_t>> frames(pictures.size());
  // Each picture has its own slot here and in frames, and neither outer vector is resized while
  // threads run, so they write without a lock.
  std::vector<std::string> failures(pictures.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    for (std::size_t i = next++; i < pictures.size(); i = next++) {
      const Picture& p = pictures[i];
      // Without a context the thread still takes indices and marks them failed, so no picture is
      // silently left with an empty frame.
      if (!cctx) {
        failures[i] = "out of memory";
        continue;
      }
      ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
      ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
      ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
      // Decode refuses a frame whose header does not state its content size.
      ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1);
      // The worst-case size, so compression cannot run out of room; the frame is cut to its real
      // length afterwards.
      frames[i].resize(ZSTD_compressBound(p.bgra.size()));
      const std::size_t n = ZSTD_compress2(cctx, frames[i].data(), frames[i].size(), p.bgra.data(), p.bgra.size());
      if (ZSTD_isError(n)) {
        failures[i] = ZSTD_getErrorName(n);
        continue;
      }
      frames[i].resize(n);
    }
    ZSTD_freeCCtx(cctx);
  };
  // hardware_concurrency may return 0 when it cannot tell, and the clamp makes that 1.
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<std::thread> pool;
  // The calling thread works too, so the count starts at 1: four threads and three pictures start
  // two more.
  for (std::size_t t = 1; t < std::min(threads, pictures.size()); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (!failures[i].empty()) {
      Fail(error, "picture '" + pictures[i].name + "': " + failures[i]);
      return false;
    }
  }

  std::vector<std::uint8_t> head(kMagic, kMagic + sizeof kMagic);
  PutLE(head, pictures.size(), 4);
  std::uint64_t tableBytes = 0;
  // Offsets count from the start of the file, so the table's length must be known before its first
  // entry is written. Names of 3 and 5 bytes give 12 + 29 + 31 = 72 for the first frame; if that
  // has 100 bytes, the second starts at 172.
  for (const Picture& p : pictures) tableBytes += 26 + p.name.size();
  std::uint64_t offset = head.size() + tableBytes;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    // Field order and widths must match what Open reads: 4 + 4 + 8 + 8 + 2 = 26 bytes, then the
    // name.
    PutLE(head, static_cast<std::uint64_t>(p.width), 4);
    PutLE(head, static_cast<std::uint64_t>(p.height), 4);
    PutLE(head, offset, 8);
    PutLE(head, frames[i].size(), 8);
    PutLE(head, p.name.size(), 2);
    head.insert(head.end(), p.name.begin(), p.name.end());
    offset += frames[i].size();
  }

  // Written beside the target and renamed at the end, so a failed write leaves an existing pack as
  // it was.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    for (const auto& f : frames) out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    // Closing flushes what is buffered, so the test after it also catches a failure of the last
    // bytes.
    out.close();
    if (!out) {
      Fail(error, "cannot write " + temporary);
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    Fail(error, "cannot rename " + temporary + " to " + path + ": " + ec.message());
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace engine

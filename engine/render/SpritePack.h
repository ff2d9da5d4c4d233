// SpritePack: every sprite picture of the game in one file, made at build
// time from the rasterized PNGs (tools/sprites), in a form that loads at
// memory speed. PNG inflation and unfiltering took most of the game's start;
// a Zstandard frame of the raw pixels decodes several times faster, and for
// flat vector art it is smaller than the PNG as well.
//
// File layout, all integers little-endian:
//   magic    8 bytes  "LDSPACK1"
//   count    u32      number of pictures
//   entries  count x { width u32, height u32, offset u64, size u64,
//                      nameLength u16, name (UTF-8, no terminator) }
//   frames   one Zstandard frame a picture at [offset, offset + size), with
//            its content size and checksum: width * height pixels of 4
//            bytes B, G, R, A (straight alpha), rows from the top, no padding.
// Names are unique. A reader checks the table when it opens the file and each
// frame (size, checksum) when it decodes it, so a damaged pack is refused, never
// drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SpritePack {
 public:
  struct Entry {
    std::string name;
    int width = 0;   // pixels
    int height = 0;
    std::uint64_t offset = 0;  // of its frame in the file
    std::uint64_t size = 0;    // bytes of the frame
  };

  // Reads the pack at `path` whole (frames stay compressed until decoded)
  // and checks its table. nullptr with the reason in `error` when it cannot
  // be read or is damaged.
  static std::shared_ptr<const SpritePack> Open(const std::string& path, std::string* error = nullptr);

  const std::string& path() const { return path_; }
  std::size_t size() const { return entries_.size(); }
  const Entry& entry(std::size_t index) const { return entries_[index]; }
  // The index of the picture of that name.
  std::optional<std::size_t> Find(std::string_view name) const;

  // Decodes picture `index` into `out` (width * height * 4 bytes, rows from
  // the top, no padding), with the four bytes of each pixel in the order of
  // `bgra` true: B, G, R, A (SDL_PIXELFORMAT_BGRA32), false: R, G, B, A
  // (SDL_PIXELFORMAT_RGBA32). False with the reason in `error` when the frame
  // is damaged; `out` then holds nothing usable. Safe to call from several
  // threads at once.
  bool Decode(std::size_t index, bool bgra, std::uint8_t* out, std::string* error = nullptr) const;

  // One picture to write: width * height pixels of B, G, R, A bytes.
  struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
  };
  // Writes a pack of `pictures` (names unique) to `path`, compressed at
  // Zstandard `level`, through a temporary file renamed into place. False
  // with the reason in `error` on any failure.
  static bool Write(const std::string& path, const std::vector<Picture>& pictures, int level,
                    std::string* error = nullptr);

 private:
  std::string path_;
  std::vector<std::uint8_t> data_;  // the whole file
  std::vector<Entry> entries_;      // in file order
  std::vector<std::size_t> byName_;  // indices of entries_, sorted by name
};

}  // namespace engine

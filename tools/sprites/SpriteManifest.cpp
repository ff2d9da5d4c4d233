// lunadrift-sprite-manifest: writes the sprite manifest (sprites.json in the
// asset folder) from the rasterized pictures and each folder's sprites.json.
//
//   lunadrift-sprite-manifest --list FILE --out FILE [--ppu 128] [--zoom 1.28] [--root DIR]
//
// --root: the source tree, so messages name files relative to it.
//
// The list file, written by tools/sprites/Sprites.cmake, has one entry a line,
// fields separated by TAB:
//   sprite NAME SVG PNG META   (META: the folder's sprites.json, or empty)
//   meta   PATH                (every sprites.json under the SVG root)
//
// A folder's sprites.json:
//   {"NAME": {"pivot": [fx, fy], "anchors": {"hat": [x, y], ...}}, ...}
// pivot: fraction of the picture from its bottom-left corner (default 0.5, 0.5);
// anchors: SVG user units on the SVG canvas, x right and y down. An anchor
// whose name ends in "Angle" is not a point but [degrees, 0] and is passed
// through unchanged. Entries whose name starts with "_" are the artists'
// notes and are skipped.
//
// Output, per sprite: file (relative to the asset folder), width and height in
// pixels, pivot, pixelsPerUnit, and anchors in world units relative to the
// pivot with y up, ready for engine::Sprite.
//
// Any inconsistency (unreadable picture, malformed sprites.json, an entry that
// names no sprite of its folder) fails with one "error:" line naming the file.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SpriteEntry {
  std::string name;
  fs::path svg;
  fs::path png;
  fs::path meta;  // empty: the folder has no sprites.json
};

struct Options {
  fs::path list;
  fs::path out;
  fs::path root;
  double ppu = 128.0;
  double zoom = 1.28;
};

std::string Shown(const fs::path& p, const Options& o) {
  if (o.root.empty()) return p.string();
  std::error_code ec;
  const fs::path rel = fs::relative(p, o.root, ec);
  return ec || rel.empty() ? p.string() : rel.string();
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw Failure("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return parts;
}

// Width and height from the PNG's IHDR chunk, which always comes first.
std::array<int, 2> PngSize(const fs::path& p) {
  const std::string data = ReadFile(p);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() < 24 || data.compare(0, 8, reinterpret_cast<const char*>(kSignature), 8) != 0 ||
      data.compare(12, 4, "IHDR") != 0) {
    throw Failure(p.string() + " is not a PNG picture");
  }
  auto be32 = [&](std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3]));
  };
  const std::uint32_t w = be32(16);
  const std::uint32_t h = be32(20);
  if (w == 0 || h == 0 || w > 1u << 16 || h > 1u << 16) throw Failure(p.string() + " has an unusable size");
  return {static_cast<int>(w), static_cast<int>(h)};
}

// How many output pixels one SVG user unit covers, per axis, and where the
// viewBox starts. rsvg-convert maps the viewBox onto width x height (in px)
// and then applies the zoom.
struct SvgScale {
  double x = 1.0;
  double y = 1.0;
  double minX = 0.0;
  double minY = 0.0;
};

std::optional<double> ParseLength(const std::string& tag, const std::string& attr, const std::string& where) {
  const std::regex re("\\s" + attr + "\\s*=\\s*[\"']\\s*([-+0-9.eE]+)\\s*([a-zA-Z%]*)\\s*[\"']");
  std::smatch m;
  if (!std::regex_search(tag, m, re)) return std::nullopt;
  if (!m[2].str().empty() && m[2].str() != "px") {
    throw Failure(where + ": the root " + attr + " is in '" + m[2].str() +
                  "'; give width and height in user units (plain numbers) so that 100 units are one world unit");
  }
  return std::stod(m[1].str());
}

SvgScale ReadSvgScale(const fs::path& svg, double zoom, const std::string& where) {
  const std::string text = ReadFile(svg);
  std::size_t at = 0;
  for (;;) {
    at = text.find("<svg", at);
    if (at == std::string::npos) throw Failure(where + ": no <svg> element");
    const char next = at + 4 < text.size() ? text[at + 4] : '\0';
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>') break;
    at += 4;
  }
  const std::size_t end = text.find('>', at);
  if (end == std::string::npos) throw Failure(where + ": unterminated <svg> element");
  const std::string tag = " " + text.substr(at + 4, end - at - 4);

  const std::optional<double> width = ParseLength(tag, "width", where);
  const std::optional<double> height = ParseLength(tag, "height", where);
  SvgScale s{zoom, zoom, 0.0, 0.0};
  std::smatch m;
  static const std::regex kViewBox(
      "\\sviewBox\\s*=\\s*[\"']\\s*([-+0-9.eE]+)[\\s,]+([-+0-9.eE]+)[\\s,]+([-+0-9.eE]+)[\\s,]+([-+0-9.eE]+)\\s*[\"']");
  if (std::regex_search(tag, m, kViewBox)) {
    s.minX = std::stod(m[1].str());
    s.minY = std::stod(m[2].str());
    const double vbW = std::stod(m[3].str());
    const double vbH = std::stod(m[4].str());
    if (vbW <= 0.0 || vbH <= 0.0) throw Failure(where + ": viewBox has no area");
    if (width) s.x = zoom * *width / vbW;
    if (height) s.y = zoom * *height / vbH;
    if ((width && std::abs(*width - vbW) > 1e-6) || (height && std::abs(*height - vbH) > 1e-6)) {
      std::fprintf(stderr,
                   "warning: %s: width/height differ from the viewBox size, so 100 user units are not one world "
                   "unit\n",
                   where.c_str());
    }
  }
  return s;
}

std::array<double, 2> ReadPair(const json& v, const std::string& where) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
    throw Failure(where + " must be an array of two numbers");
  }
  const double a = v[0].get<double>();
  const double b = v[1].get<double>();
  if (!std::isfinite(a) || !std::isfinite(b)) throw Failure(where + " must be finite");
  return {a, b};
}

bool IsNote(const std::string& name) { return !name.empty() && name.front() == '_'; }

bool IsAngle(const std::string& anchor) {
  constexpr std::string_view kSuffix = "Angle";
  return anchor.size() > kSuffix.size() && anchor.compare(anchor.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

const json& LoadMeta(std::map<fs::path, json>& cache, const fs::path& p, const Options& o) {
  auto it = cache.find(p);
  if (it != cache.end()) return it->second;
  json j;
  try {
    j = json::parse(ReadFile(p));
  } catch (const json::exception& e) {
    throw Failure(Shown(p, o) + ": not valid JSON: " + e.what());
  }
  if (!j.is_object()) throw Failure(Shown(p, o) + ": must be an object of sprite names");
  for (const auto& [name, entry] : j.items()) {
    if (IsNote(name)) continue;
    if (!entry.is_object()) throw Failure(Shown(p, o) + ": entry '" + name + "' must be an object");
    for (const auto& [key, value] : entry.items()) {
      (void)value;
      if (key != "pivot" && key != "anchors") {
        throw Failure(Shown(p, o) + ": entry '" + name + "' has unknown key '" + key +
                      "' (known: pivot, anchors)");
      }
    }
  }
  return cache.emplace(p, std::move(j)).first->second;
}

double Round(double v) { return std::round(v * 1e6) / 1e6; }

json Describe(const SpriteEntry& e, const json* meta, const Options& o) {
  const std::array<int, 2> size = PngSize(e.png);
  const double w = size[0];
  const double h = size[1];
  std::array<double, 2> pivot{0.5, 0.5};
  json anchorsOut = json::object();
  if (meta) {
    const std::string where = Shown(e.meta, o) + ": '" + e.name + "'";
    if (meta->contains("pivot")) pivot = ReadPair(meta->at("pivot"), where + " pivot");
    if (meta->contains("anchors")) {
      const json& anchors = meta->at("anchors");
      if (!anchors.is_object()) throw Failure(where + " anchors must be an object of name: [x, y]");
      const SvgScale s = ReadSvgScale(e.svg, o.zoom, Shown(e.svg, o));
      for (const auto& [anchor, value] : anchors.items()) {
        const std::array<double, 2> svgPoint = ReadPair(value, where + " anchor '" + anchor + "'");
        if (IsAngle(anchor)) {
          anchorsOut[anchor] = {svgPoint[0], svgPoint[1]};
          continue;
        }
        // SVG user units (y down) → pixels from the top-left → world units
        // from the pivot, y up.
        const double px = (svgPoint[0] - s.minX) * s.x;
        const double pyDown = (svgPoint[1] - s.minY) * s.y;
        const double x = (px - pivot[0] * w) / o.ppu;
        const double y = ((h - pyDown) - pivot[1] * h) / o.ppu;
        anchorsOut[anchor] = {Round(x), Round(y)};
      }
    }
  }
  json out;
  out["file"] = "sprites/" + e.png.filename().string();
  out["width"] = size[0];
  out["height"] = size[1];
  out["pivot"] = {pivot[0], pivot[1]};
  out["pixelsPerUnit"] = o.ppu;
  out["anchors"] = std::move(anchorsOut);
  return out;
}

int Run(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) throw Failure("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--list") {
      o.list = value;
    } else if (arg == "--out") {
      o.out = value;
    } else if (arg == "--root") {
      o.root = value;
    } else if (arg == "--ppu") {
      o.ppu = std::stod(value);
    } else if (arg == "--zoom") {
      o.zoom = std::stod(value);
    } else {
      throw Failure("unknown argument " + arg);
    }
  }
  if (o.list.empty() || o.out.empty()) throw Failure("usage: lunadrift-sprite-manifest --list FILE --out FILE");
  if (!(o.ppu > 0.0) || !(o.zoom > 0.0)) throw Failure("--ppu and --zoom must be positive");

  std::vector<SpriteEntry> sprites;
  std::vector<fs::path> metas;
  std::istringstream lines(ReadFile(o.list));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> f = SplitTabs(line);
    if (f[0] == "sprite" && f.size() == 5) {
      sprites.push_back({f[1], f[2], f[3], f[4]});
    } else if (f[0] == "meta" && f.size() == 2) {
      metas.emplace_back(f[1]);
    } else {
      throw Failure(o.list.string() + ": malformed line: " + line);
    }
  }

  std::map<std::string, const SpriteEntry*> byName;
  std::map<fs::path, std::set<std::string>> spritesInFolder;
  for (const SpriteEntry& e : sprites) {
    auto [it, fresh] = byName.emplace(e.name, &e);
    if (!fresh) {
      throw Failure("sprite name '" + e.name + "' is used by both " + Shown(it->second->svg, o) + " and " +
                    Shown(e.svg, o) + "; sprite names must be unique across folders");
    }
    spritesInFolder[e.svg.parent_path()].insert(e.name);
  }

  std::map<fs::path, json> metaCache;
  for (const fs::path& m : metas) {
    const json& j = LoadMeta(metaCache, m, o);
    const std::set<std::string>& here = spritesInFolder[m.parent_path()];
    for (const auto& [name, entry] : j.items()) {
      (void)entry;
      if (IsNote(name)) continue;
      if (!here.contains(name)) {
        throw Failure(Shown(m, o) + ": '" + name + "' is not a sprite of this folder (no " + name + ".svg beside it)");
      }
    }
  }

  json spritesOut = json::object();
  for (const SpriteEntry& e : sprites) {
    const json* meta = nullptr;
    if (!e.meta.empty()) {
      const json& j = LoadMeta(metaCache, e.meta, o);
      if (j.contains(e.name)) meta = &j.at(e.name);
    }
    spritesOut[e.name] = Describe(e, meta, o);
  }

  json manifest;
  manifest["version"] = 1;
  manifest["pixelsPerUnit"] = o.ppu;
  manifest["sprites"] = std::move(spritesOut);

  // Written beside the target and renamed, so a failed run never leaves half a manifest.
  const fs::path tmp = o.out.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw Failure("cannot write " + tmp.string());
    out << manifest.dump(1) << '\n';
    if (!out) throw Failure("cannot write " + tmp.string());
  }
  std::error_code ec;
  fs::rename(tmp, o.out, ec);
  if (ec) throw Failure("cannot replace " + o.out.string() + ": " + ec.message());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& e) {
    std::fprintf(stderr, "error: sprite manifest: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: sprite manifest: %s\n", e.what());
  }
  return 1;
}

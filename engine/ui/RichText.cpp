/*
 * Turns marked-up text into a flat list of styled runs in one pass. Parser walks the bytes, keeps
 * the open tags as a bold counter and two stacks, and stamps the style in force on each run it
 * emits. The small helpers above it read tag values and report failure instead of guessing, which
 * lets the parser fall back to showing the tag as text.
 */
#include "engine/ui/RichText.h"

#include <charconv>
#include <optional>

namespace engine {
namespace {

// The whole string must be the number: "12a" fails, although `out` may already hold 12. A leading
// '+' or a space fails too, since from_chars does not accept them.
bool ParseInt(std::string_view s, int& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool ParseFloat(std::string_view s, float& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Strips one matching pair of quotes; a lone or mismatched quote is left in place and makes the
// later parse fail.
std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Color> ParseColor(std::string_view v) {
  v = Unquote(v);
  if (v.empty() || v.front() != '#') return std::nullopt;
  v.remove_prefix(1);
  int digits[8] = {};
  if (v.size() != 3 && v.size() != 6 && v.size() != 8) return std::nullopt;
  for (std::size_t i = 0; i < v.size(); ++i) {
    digits[i] = HexDigit(v[i]);
    if (digits[i] < 0) return std::nullopt;
  }
  auto byte = [&](int i) { return static_cast<float>(digits[i] * 16 + digits[i + 1]) / 255.0f; };
  // In the short form each digit stands for a doubled one: 8 becomes 8 * 17 = 136, the same as hex
  // 88.
  if (v.size() == 3) {
    return Color{static_cast<float>(digits[0] * 17) / 255.0f, static_cast<float>(digits[1] * 17) / 255.0f,
                 static_cast<float>(digits[2] * 17) / 255.0f, 1.0f};
  }
  return Color{byte(0), byte(2), byte(4), v.size() == 8 ? byte(6) : 1.0f};
}

// size=N (absolute), N% (of the base size), +N / -N (relative to the base).
std::optional<float> ParseSize(std::string_view v, float base) {
  v = Unquote(v);
  if (v.empty()) return std::nullopt;
  float n = 0.0f;
  // The percent test comes before the sign test, so "+10%" is rejected: ParseFloat does not take
  // the plus.
  if (v.back() == '%') {
    if (!ParseFloat(v.substr(0, v.size() - 1), n) || n < 0.0f) return std::nullopt;
    return base * n / 100.0f;
  }
  if (v.front() == '+' || v.front() == '-') {
    if (!ParseFloat(v.substr(1), n)) return std::nullopt;
    // Relative to the label's base size, not to an enclosing size tag. With a base of 36, "+4"
    // gives 40 and "-50" is held at 0.
    const float r = v.front() == '+' ? base + n : base - n;
    return r > 0.0f ? r : 0.0f;
  }
  if (!ParseFloat(v, n) || n < 0.0f) return std::nullopt;
  return n;
}

struct SpriteTag {
  std::string set;
  int index = 0;
};

// The inside of <sprite…>: "=N", or "=\"Set\" index=N" (also "=Set index=N").
std::optional<SpriteTag> ParseSprite(std::string_view body) {
  if (body.empty() || body.front() != '=') return std::nullopt;
  body = Trim(body.substr(1));
  SpriteTag tag;
  // A plain number is tried first. If it fails, tag.index may have been written to, but the
  // index=N part below sets it again before the tag is returned.
  if (ParseInt(body, tag.index)) return tag.index >= 0 ? std::optional<SpriteTag>(tag) : std::nullopt;
  // A set name, quoted or not, then index=N.
  std::string_view name;
  std::string_view rest;
  if (!body.empty() && (body.front() == '"' || body.front() == '\'')) {
    const std::size_t close = body.find(body.front(), 1);
    if (close == std::string_view::npos) return std::nullopt;
    name = body.substr(1, close - 1);
    rest = body.substr(close + 1);
  } else {
    const std::size_t space = body.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    name = body.substr(0, space);
    rest = body.substr(space);
  }
  rest = Trim(rest);
  // Both parts are required, so a set name without an index is malformed. For "=\"Icons\" index=2"
  // the name is Icons and the rest, once trimmed, is index=2.
  if (name.empty() || rest.substr(0, 6) != "index=") return std::nullopt;
  if (!ParseInt(Unquote(Trim(rest.substr(6))), tag.index) || tag.index < 0) return std::nullopt;
  tag.set = std::string(name);
  return tag;
}

// Holds the state of one parse. Run moves the result out at the end, so a Parser serves for a
// single text.
class Parser {
 public:
  Parser(const RichTextStyle& base, bool rich) : base_(base), rich_(rich) {}

  std::vector<RichTextRun> Run(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\n') {
        Break();
        ++i;
      } else if (c == '\r') {
        ++i;
      } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
        Break();
        i += 2;
      } else if (c == '<' && rich_) {
        // When the tag is refused, only the '<' becomes text and scanning resumes right after it,
        // so a real tag further on is still found. In "a < b <b>x</b>" the first candidate is " b
        // <b", which fails, and the later <b> then works.
        const std::size_t close = text.find('>', i + 1);
        if (close == std::string_view::npos || !Tag(text.substr(i + 1, close - i - 1))) {
          Literal(text.substr(i, 1));
          ++i;
        } else {
          i = close + 1;
        }
      } else {
        // A stretch of plain characters up to the next special one.
        std::size_t j = i + 1;
        while (j < text.size() && text[j] != '\n' && text[j] != '\r' && text[j] != '\\' && !(text[j] == '<' && rich_)) ++j;
        // The stretch starts with the current character whatever it is, so a backslash not
        // followed by n is kept as text and the loop moves on. The stop characters are all ASCII,
        // so a UTF-8 sequence is not cut here.
        Literal(text.substr(i, j - i));
        i = j;
      }
    }
    return std::move(runs_);
  }

 private:
  // The innermost open size and colour win. Bold is on if the base is bold or a b tag is open, so
  // closing tags cannot turn off a bold base.
  RichTextStyle Current() const {
    RichTextStyle s = base_;
    s.bold = base_.bold || boldDepth_ > 0;
    if (!sizes_.empty()) s.size = sizes_.back();
    if (!colors_.empty()) s.color = colors_.back();
    return s;
  }

  void Literal(std::string_view t) {
    const RichTextStyle s = Current();
    // Merging here rejoins text split by a refused '<' or by tags that left the style unchanged.
    if (!runs_.empty() && runs_.back().kind == RichTextRun::Kind::kText && runs_.back().style == s) {
      runs_.back().text += t;
      return;
    }
    RichTextRun r;
    r.kind = RichTextRun::Kind::kText;
    r.text = std::string(t);
    r.style = s;
    runs_.push_back(std::move(r));
  }

  void Break() {
    RichTextRun r;
    r.kind = RichTextRun::Kind::kLineBreak;
    // The break carries the current style because the layout takes the height of an empty line
    // from it.
    r.style = Current();
    runs_.push_back(std::move(r));
  }

  // Applies the tag between '<' and '>'; false when it is not one we know.
  bool Tag(std::string_view tag) {
    // A counter, so nested b tags need as many closings. Bold, size and colour are tracked apart,
    // and closing one does not require the others to be closed first.
    if (tag == "b") {
      ++boldDepth_;
      return true;
    }
    if (tag == "/b") {
      if (boldDepth_ == 0) return false;
      --boldDepth_;
      return true;
    }
    if (tag == "br" || tag == "br/" || tag == "br /") {
      Break();
      return true;
    }
    if (tag == "/size") {
      if (sizes_.empty()) return false;
      sizes_.pop_back();
      return true;
    }
    if (tag == "/color") {
      if (colors_.empty()) return false;
      colors_.pop_back();
      return true;
    }
    if (tag.substr(0, 5) == "size=") {
      // The value is parsed before anything is pushed, so a refused tag leaves the stacks
      // untouched.
      const auto size = ParseSize(Trim(tag.substr(5)), base_.size);
      if (!size) return false;
      sizes_.push_back(*size);
      return true;
    }
    if (tag.substr(0, 6) == "color=") {
      const auto color = ParseColor(Trim(tag.substr(6)));
      if (!color) return false;
      colors_.push_back(*color);
      return true;
    }
    // Only the prefix is tested here; ParseSprite demands '=' next, so "sprites=3" is still
    // refused.
    if (tag.substr(0, 6) == "sprite") {
      const auto sprite = ParseSprite(tag.substr(6));
      if (!sprite) return false;
      RichTextRun r;
      r.kind = RichTextRun::Kind::kSprite;
      r.style = Current();
      r.spriteSet = sprite->set;
      r.spriteIndex = sprite->index;
      runs_.push_back(std::move(r));
      return true;
    }
    return false;
  }

  RichTextStyle base_;
  bool rich_;
  int boldDepth_ = 0;
  std::vector<float> sizes_;
  std::vector<Color> colors_;
  std::vector<RichTextRun> runs_;
};

}  // namespace

std::vector<RichTextRun> ParseRichText(std::string_view text, const RichTextStyle& base, bool rich) {
  return Parser(base, rich).Run(text);
}

}  // namespace engine

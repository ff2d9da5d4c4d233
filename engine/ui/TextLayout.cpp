/*
 * Breaks styled runs into positioned items and lines, and holds the UTF-8 helpers that text
 * editing shares. Layouter first splits the runs into measured pieces, then gathers pieces into
 * line_ until a word no longer fits or a line break comes. FinishLine turns line_ into output
 * items, aligns them and adds the line's height to out_.height, which is also the top of the next
 * line. Once all lines are done, Finish works out the horizontal extent.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RichTextSprites.h"

namespace engine {
namespace {

// Judges by the lead byte alone and does not look at the bytes that follow, so the result can
// reach past the end of a truncated string; callers have to bound it.
std::size_t Utf8CharLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray byte stands for itself
}

// One unbreakable piece of a line: a word fragment of one style, a run of
// blanks, or an inline sprite.
struct Piece {
  TextLayoutItem::Kind kind = TextLayoutItem::Kind::kText;
  std::string text;
  std::string sprite;
  int pixelSize = 0;
  bool bold = false;
  Color color;
  // Only the space character makes a blank; a tab counts as part of a word.
  bool blank = false;
  bool lineBreak = false;
  float width = 0.0f;
  float aspect = 1.0f;
};

// Sprites never match, so each stays an item of its own when a line is merged.
bool SameStyle(const Piece& a, const Piece& b) {
  return a.kind == TextLayoutItem::Kind::kText && b.kind == TextLayoutItem::Kind::kText &&
         a.pixelSize == b.pixelSize && a.bold == b.bold && a.color == b.color;
}

// Good for one Run, which moves the result out. It keeps references to the measure and the
// options, so both must outlive it.
class Layouter {
 public:
  Layouter(const TextMeasure& m, const TextLayoutOptions& o) : m_(m), o_(o) {}

  TextLayout Run(const std::vector<RichTextRun>& runs) {
    std::vector<Piece> pieces = Split(runs);
    // The style that gives an empty line its height, taken from the first run until a line break
    // brings its own.
    lineStyleSize_ = PixelSize(runs.empty() ? 36.0f : runs.front().style.size, o_.scale);
    lineStyleBold_ = !runs.empty() && runs.front().style.bold;

    // A negative limit means that lines are never wrapped.
    const float limit = o_.wrap && o_.boxWidth > 0.0f ? o_.boxWidth : -1.0f;
    std::size_t i = 0;
    bool afterWrap = false;
    while (i < pieces.size()) {
      Piece& p = pieces[i];
      if (p.lineBreak) {
        lineStyleSize_ = p.pixelSize;
        lineStyleBold_ = p.bold;
        FinishLine();
        afterWrap = false;
        ++i;
        continue;
      }
      if (p.blank) {
        // Blanks at the start of a wrapped line are dropped; the others stay
        // pending until a word follows, so trailing blanks never wrap a line.
        if (!(afterWrap && line_.empty())) pendingBlanks_.push_back(p);
        ++i;
        continue;
      }
      // A word: the pieces up to the next blank or line break.
      std::size_t j = i;
      // A word may span several pieces when its style changes midway or a sprite sits in it; their
      // widths are added so that it wraps as a whole.
      float wordWidth = 0.0f;
      while (j < pieces.size() && !pieces[j].blank && !pieces[j].lineBreak) wordWidth += pieces[j++].width;
      const float blanks = BlankWidth();
      // With a limit of 100, a line of 60, blanks of 10 and a word of 35 need 105, so the word
      // wraps and FinishLine discards the blanks.
      if (limit > 0.0f && !line_.empty() && lineWidth_ + blanks + wordWidth > limit) {
        FinishLine();
        afterWrap = true;
        // i stays put. line_ is now empty, so this test cannot succeed twice in a row for one
        // word.
        continue;  // the same word again, on the new line
      }
      if (limit > 0.0f && line_.empty() && wordWidth > limit) {
        // Too long for any line: break inside the word, character by character.
        PlaceLongWord(pieces, i, j, limit);
        afterWrap = true;
        i = j;
        continue;
      }
      FlushBlanks();
      for (std::size_t k = i; k < j; ++k) Append(pieces[k]);
      i = j;
    }
    // Runs even when nothing is pending, so empty text still gives one line, and a line break at
    // the end gives an empty line after it.
    FinishLine();
    Finish();
    return std::move(out_);
  }

 private:
  std::vector<Piece> Split(const std::vector<RichTextRun>& runs) {
    std::vector<Piece> pieces;
    for (const RichTextRun& r : runs) {
      Piece base;
      base.pixelSize = PixelSize(r.style.size, o_.scale);
      base.bold = r.style.bold;
      base.color = r.style.color;
      if (r.kind == RichTextRun::Kind::kLineBreak) {
        base.lineBreak = true;
        pieces.push_back(base);
      } else if (r.kind == RichTextRun::Kind::kSprite) {
        base.kind = TextLayoutItem::Kind::kSprite;
        // An unresolved sprite has an empty name but still takes up a square the height of the
        // font.
        base.sprite = o_.sprites ? o_.sprites->Resolve(r.spriteSet, r.spriteIndex) : std::string();
        base.aspect = base.sprite.empty() ? 1.0f : m_.SpriteAspect(base.sprite);
        // Written as a negation so that NaN is replaced too.
        if (!(base.aspect > 0.0f)) base.aspect = 1.0f;
        const FontMetrics fm = m_.Metrics(base.pixelSize, base.bold);
        base.width = (fm.ascent + fm.descent) * base.aspect;
        pieces.push_back(base);
      } else {
        std::string_view t = r.text;
        while (!t.empty()) {
          // Cuts the text into alternating pieces: "ab  cd" gives "ab", two spaces and "cd". The
          // first character always matches its own kind, so n is at least 1 and the loop advances.
          const bool blank = t.front() == ' ';
          std::size_t n = 0;
          while (n < t.size() && (t[n] == ' ') == blank) ++n;
          Piece p = base;
          p.blank = blank;
          p.text = std::string(t.substr(0, n));
          p.width = m_.Width(p.text, p.pixelSize, p.bold);
          pieces.push_back(std::move(p));
          t.remove_prefix(n);
        }
      }
    }
    return pieces;
  }

  float BlankWidth() const {
    float w = 0.0f;
    for (const Piece& b : pendingBlanks_) w += b.width;
    return w;
  }
  void FlushBlanks() {
    for (Piece& b : pendingBlanks_) Append(b);
    pendingBlanks_.clear();
  }
  void Append(const Piece& p) {
    line_.push_back(p);
    lineWidth_ += p.width;
  }

  // Fills lines one character at a time: with a limit of 50 and characters 20 wide, "abcde" gives
  // "ab" and "cd", while "e" stays in line_ for the text that follows. A character or sprite wider
  // than the limit still gets placed, because a line is only finished when it already holds
  // something.
  void PlaceLongWord(const std::vector<Piece>& pieces, std::size_t from, std::size_t to, float limit) {
    FlushBlanks();
    for (std::size_t k = from; k < to; ++k) {
      const Piece& p = pieces[k];
      if (p.kind == TextLayoutItem::Kind::kSprite) {
        if (!line_.empty() && lineWidth_ + p.width > limit) FinishLine();
        Append(p);
        continue;
      }
      std::string_view t = p.text;
      while (!t.empty()) {
        // The minimum guards against a sequence cut off at the end of the piece.
        const std::size_t n = std::min(t.size(), Utf8CharLength(static_cast<unsigned char>(t.front())));
        Piece c = p;
        c.text = std::string(t.substr(0, n));
        c.width = m_.Width(c.text, c.pixelSize, c.bold);
        if (!line_.empty() && lineWidth_ + c.width > limit) FinishLine();
        Append(c);
        t.remove_prefix(n);
      }
    }
  }

  void FinishLine() {
    pendingBlanks_.clear();
    // Trailing blanks do not count for alignment.
    while (!line_.empty() && line_.back().blank) line_.pop_back();
    // Merge neighbours of one style, so each is drawn (and kerned) as one string.
    std::vector<Piece> merged;
    for (Piece& p : line_) {
      if (!merged.empty() && SameStyle(merged.back(), p)) {
        merged.back().text += p.text;
        merged.back().blank = false;
      } else {
        merged.push_back(std::move(p));
      }
    }
    float ascent = 0.0f;
    float height = 0.0f;
    // An empty line has no pieces to measure, so its height comes from the remembered style.
    if (merged.empty()) {
      const FontMetrics fm = m_.Metrics(lineStyleSize_, lineStyleBold_);
      ascent = fm.ascent;
      height = fm.lineSkip;
    }
    for (const Piece& p : merged) {
      const FontMetrics fm = m_.Metrics(p.pixelSize, p.bold);
      ascent = std::max(ascent, fm.ascent);
      height = std::max(height, fm.lineSkip);
    }
    // A line whose tallest text is not its first still fits: the line box
    // grows by what the tallest ascent adds over a single font's layout.
    float maxBelow = 0.0f;
    for (const Piece& p : merged) {
      const FontMetrics fm = m_.Metrics(p.pixelSize, p.bold);
      maxBelow = std::max(maxBelow, fm.lineSkip - fm.ascent);
    }
    // Fonts with ascent 30 and skip 34, and ascent 20 and skip 26, reach 4 and 6 below the
    // baseline. The line becomes 30 + 6 = 36 high, more than either skip.
    if (!merged.empty()) height = std::max(height, ascent + maxBelow);

    TextLayoutLine line;
    line.y = out_.height;
    line.height = height;
    float x = 0.0f;
    const std::size_t firstItem = out_.items.size();
    for (Piece& p : merged) {
      const FontMetrics fm = m_.Metrics(p.pixelSize, p.bold);
      TextLayoutItem item;
      item.kind = p.kind;
      item.pixelSize = p.pixelSize;
      item.bold = p.bold;
      item.color = p.color;
      item.x = x;
      item.h = fm.ascent + fm.descent;
      // Puts all items on one baseline: beside an ascent of 30, an item with ascent 20 starts 10
      // pixels lower.
      item.y = line.y + ascent - fm.ascent;
      if (p.kind == TextLayoutItem::Kind::kText) {
        // Measured again, because merging joined the texts without updating the width, and kerning
        // can make the joined string differ from the sum of its parts.
        item.w = m_.Width(p.text, p.pixelSize, p.bold);
        item.text = std::move(p.text);
      } else {
        item.w = p.width;
        item.sprite = std::move(p.sprite);
      }
      x += item.w;
      out_.items.push_back(std::move(item));
    }
    line.width = x;
    switch (o_.align) {
      case HorizontalAlign::kLeft: line.x = 0.0f; break;
      // Rounded down to a whole pixel: a line of 75 in a box of 200 starts at 62, not 62.5. A line
      // wider than the box gets a negative x.
      case HorizontalAlign::kCenter: line.x = std::floor((o_.boxWidth - line.width) * 0.5f); break;
      case HorizontalAlign::kRight: line.x = o_.boxWidth - line.width; break;
    }
    // Items were placed from 0 because the line's width, and with it the shift, is known only now.
    for (std::size_t k = firstItem; k < out_.items.size(); ++k) out_.items[k].x += line.x;
    out_.lines.push_back(line);
    out_.height += height;
    line_.clear();
    lineWidth_ = 0.0f;
  }

  void Finish() {
    bool first = true;
    for (const TextLayoutLine& l : out_.lines) {
      // Empty lines are left out, since alignment still gives them an x: centred in a box of 200,
      // one would stretch the extent to 100.
      if (l.width <= 0.0f) continue;
      out_.minX = first ? l.x : std::min(out_.minX, l.x);
      out_.maxX = first ? l.x + l.width : std::max(out_.maxX, l.x + l.width);
      first = false;
    }
  }

  const TextMeasure& m_;
  const TextLayoutOptions& o_;
  TextLayout out_;
  std::vector<Piece> line_;
  std::vector<Piece> pendingBlanks_;
  // Includes the blanks between words, but not the pending ones.
  float lineWidth_ = 0.0f;
  int lineStyleSize_ = 1;
  bool lineStyleBold_ = false;
};

}  // namespace

int PixelSize(float referenceSize, float scale) {
  const float px = std::round(referenceSize * scale);
  return px < 1.0f ? 1 : static_cast<int>(px);
}

TextLayout LayoutText(const std::vector<RichTextRun>& runs, const TextMeasure& measure,
                      const TextLayoutOptions& options) {
  return Layouter(measure, options).Run(runs);
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) i += Utf8CharLength(static_cast<unsigned char>(s[i]));
  return count;
}

std::size_t Utf8Prefix(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < s.size(); ++n) i += Utf8CharLength(static_cast<unsigned char>(s[i]));
  // A truncated last character can carry i past the end.
  return std::min(i, s.size());
}

char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t n = Utf8CharLength(lead);
  // One byte is either ASCII or a stray; a sequence running past the end is treated like a stray,
  // so the reads below stay inside s.
  if (n == 1 || i + n > s.size()) {
    ++i;
    return lead < 0x80 ? lead : 0xFFFD;
  }
  // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
  char32_t c = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Moves past the lead byte only, so the byte that broke the sequence is decoded in its own
      // right.
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += n;
  // Overlong forms, surrogates and values past Unicode are not characters.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin is indexed by sequence length: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach.
  if (c < kMin[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
  return c;
}

std::size_t Utf8LastStart(std::string_view s) {
  if (s.empty()) return 0;
  // For text ending in a two-byte character this is its second byte, and one step back finds the
  // lead.
  std::size_t i = s.size() - 1;
  // Step back over continuation bytes (10xxxxxx), at most three.
  for (int k = 0; k < 3 && i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++k) --i;
  return i;
}

}  // namespace engine

/*
 * Checks the path from tagged text to placed lines: ParseRichText turns a string into styled runs,
 * RichTextSprites maps a set and index to a sprite name, and LayoutText places the runs in a box.
 * Parser results are folded into short strings by Describe, so a table of cases can compare them.
 * Layout tests use a measure with fixed proportions instead of a real font, which lets the
 * expected pixels be worked out by hand. The UTF-8 helpers are checked last.
 */
#include "engine/ui/RichText.h"

#include <gtest/gtest.h>

#include "engine/ui/RichTextSprites.h"
#include "engine/ui/TextLayout.h"

namespace {

using engine::ParseRichText;
using engine::RichTextRun;
using engine::RichTextStyle;
using Kind = RichTextRun::Kind;

// Relative sizes in the cases below resolve against this 36: 50% gives 18 and +4 gives 40.
// Describe leaves out any size equal to it.
const RichTextStyle kBase{36.0f, false, engine::Color::Black()};

// A compact picture of the runs: text as is, "|" for a line break, "[set:i]"
// for a sprite, "*" around bold text, "{N:…}" around text of another size.
std::string Describe(const std::vector<RichTextRun>& runs) {
  std::string out;
  for (const RichTextRun& r : runs) {
    if (r.kind == Kind::kLineBreak) {
      out += "|";
      // A break is only a "|"; its style is not shown.
      continue;
    }
    std::string piece = r.kind == Kind::kSprite ? "[" + r.spriteSet + ":" + std::to_string(r.spriteIndex) + "]" : r.text;
    // Bold is marked before size, so the stars always end up inside the braces, as in "{20:*b*}".
    if (r.style.bold) piece = "*" + piece + "*";
    if (r.style.size != kBase.size) piece = "{" + std::to_string(static_cast<int>(r.style.size)) + ":" + piece + "}";
    out += piece;
  }
  return out;
}

struct Case {
  const char* input;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Failures then show the input text instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class RichTextParse : public ::testing::TestWithParam<Case> {};

TEST_P(RichTextParse, Runs) {
  EXPECT_EQ(Describe(ParseRichText(GetParam().input, kBase)), GetParam().expected) << GetParam().input;
}

// Expected strings also pin how runs are split: "<b><b>x</b>y</b>z" must give "*xy*z", so the
// inner closing tag neither ends bold nor starts a new run. In "<<b>x</b>" the first '<' is
// literal and the tag right after it still counts.
INSTANTIATE_TEST_SUITE_P(
    RichTextTags, RichTextParse,
    ::testing::Values(
        Case{"plain", "plain"},
        Case{"Score: 5\n<sprite=0> 12", "Score: 5|[:0] 12"},
        Case{"a\\nb", "a|b"},                      // backslash-n written out
        Case{"a<br>b", "a|b"},
        Case{"x <b>bold</b> y", "x *bold* y"},
        Case{"<size=30>small</size>", "{30:small}"},
        Case{"<size=50%>half</size>", "{18:half}"},
        Case{"<size=+4>up</size>", "{40:up}"},
        Case{"150 <sprite=\"FishTreat\" index=0>", "150 [FishTreat:0]"},
        Case{"1000<sprite=\"FishTreat\" index=0>", "1000[FishTreat:0]"},
        Case{"<sprite=FishTreat index=2>", "[FishTreat:2]"},
        // Nesting, also crossed.
        Case{"<b>a<size=20>b</size>c</b>", "*a*{20:*b*}*c*"},
        Case{"<b><size=20>x</b>y</size>z", "{20:*x*}{20:y}z"},
        Case{"<b><b>x</b>y</b>z", "*xy*z"},
        // Unknown and malformed tags are shown as written.
        Case{"<i>x</i>", "<i>x</i>"},
        Case{"<size=abc>x", "<size=abc>x"},
        Case{"<sprite=>", "<sprite=>"},
        Case{"<sprite=-1>", "<sprite=-1>"},
        Case{"<sprite=\"FishTreat\">", "<sprite=\"FishTreat\">"},
        Case{"a < b", "a < b"},
        Case{"x</b>", "x</b>"},
        Case{"<<b>x</b>", "<*x*"},
        Case{"", ""}));

TEST(RichText, ColorTagAndPlainMode) {
  const auto runs = ParseRichText("a<color=#FF8000>b</color>c", kBase);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, "b");
  EXPECT_FLOAT_EQ(runs[1].style.color.r, 1.0f);
  // Hex 80 is 128, scaled from 0..255 to 0..1.
  EXPECT_NEAR(runs[1].style.color.g, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(runs[2].style.color, kBase.color);
  EXPECT_EQ(Describe(ParseRichText("<color=red>x", kBase)), "<color=red>x");

  // Without rich text every '<' is literal; line breaks still break.
  EXPECT_EQ(Describe(ParseRichText("<b>x</b>\ny", kBase, false)), "<b>x</b>|y");
}

TEST(RichTextSprites, StartsEmptyAndFallsBackToTheDefaultSet) {
  engine::RichTextSprites table;
  EXPECT_EQ(table.Resolve("", 0), "") << "the engine names no sprite of its own";
  // Kept to show that Set raises the counter.
  const auto generation = table.generation();
  table.Set(0, "Icon");
  EXPECT_GT(table.generation(), generation);
  EXPECT_EQ(table.Resolve("", 0), "Icon");
  EXPECT_EQ(table.Resolve("Other", 0), "Icon");  // falls back to the default set
  EXPECT_EQ(table.Resolve("", 3), "");
  // An entry in the named set now wins over the fallback, and the default set's entry for the same
  // index stays as it was.
  table.Set("Other", 0, "OtherIcon");
  EXPECT_EQ(table.Resolve("Other", 0), "OtherIcon");
  EXPECT_EQ(table.Resolve("", 0), "Icon");
  table.Clear();
  EXPECT_EQ(table.Resolve("Other", 0), "");
}

// Every character is half the font size wide; ascent 0.8, descent 0.2 and
// line skip 1.25 of the size; sprites twice as wide as tall.
class FixedMeasure final : public engine::TextMeasure {
 public:
  float Width(std::string_view s, int px, bool bold) const override {
    // Counts characters, not bytes, so multi-byte text measures the same. Bold is wider, at 0.6 of
    // the size: 12 px instead of 10 at size 20.
    return static_cast<float>(engine::Utf8Length(s)) * static_cast<float>(px) * (bold ? 0.6f : 0.5f);
  }
  engine::FontMetrics Metrics(int px, bool) const override {
    const auto p = static_cast<float>(px);
    return {p * 0.8f, p * 0.2f, p * 1.25f};
  }
  float SpriteAspect(const std::string&) const override { return 2.0f; }
};

struct Line {
  std::string text;
  float x;
};

// Rebuilds the text of each line by matching an item's top against the line's vertical span, with
// "#" for a sprite. The 0.01 slack absorbs rounding when an item sits exactly at the line's top,
// and an item outside every span is dropped.
std::vector<Line> Lines(const engine::TextLayout& layout) {
  std::vector<Line> out;
  for (const auto& l : layout.lines) out.push_back({"", l.x});
  for (const auto& item : layout.items) {
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      const auto& l = layout.lines[i];
      if (item.y >= l.y - 0.01f && item.y < l.y + l.height) {
        out[i].text += item.kind == engine::TextLayoutItem::Kind::kSprite ? "#" : item.text;
        break;
      }
    }
  }
  return out;
}

engine::TextLayout Layout(const std::string& text, float width, engine::HorizontalAlign align,
                          bool wrap = true) {
  // Static because the options hold only a pointer to the table; it is filled once and shared by
  // all calls.
  static const engine::RichTextSprites sprites = [] {
    engine::RichTextSprites t;
    t.Set(0, "FishTreatIcon");
    return t;
  }();
  engine::TextLayoutOptions o;
  o.sprites = &sprites;
  o.boxWidth = width;
  o.align = align;
  o.wrap = wrap;
  return engine::LayoutText(ParseRichText(text, {20.0f, false, engine::Color::Black()}), FixedMeasure(), o);
}

// Adding " ccc" would make 110 px, over the 75 allowed, so "ccc" opens a second line one line skip
// (1.25 × 20 = 25) down.
TEST(TextLayout, WrapsAtBlanksAndDropsTheBlankAtTheBreak) {
  // 10 px a character at size 20: "aaa bbb" is 70 px.
  const auto layout = Layout("aaa bbb ccc", 75.0f, engine::HorizontalAlign::kLeft);
  const auto lines = Lines(layout);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "aaa bbb");
  EXPECT_EQ(lines[1].text, "ccc");
  EXPECT_FLOAT_EQ(layout.lines[1].y, 25.0f);
  EXPECT_FLOAT_EQ(layout.height, 50.0f);
}

// The lines are 20 and 40 px wide in a box of 100: centring leaves (100 - 20) / 2 = 40 and (100 -
// 40) / 2 = 30. Aligned right, the wider line sets minX at 100 - 40 = 60.
TEST(TextLayout, AlignsEachLine) {
  const auto centred = Layout("aa\nbbbb", 100.0f, engine::HorizontalAlign::kCenter);
  EXPECT_FLOAT_EQ(centred.lines[0].x, 40.0f);
  EXPECT_FLOAT_EQ(centred.lines[1].x, 30.0f);
  const auto right = Layout("aa\nbbbb", 100.0f, engine::HorizontalAlign::kRight);
  EXPECT_FLOAT_EQ(right.lines[0].x, 80.0f);
  EXPECT_FLOAT_EQ(right.minX, 60.0f);
  EXPECT_FLOAT_EQ(right.maxX, 100.0f);
}

// "cost 100" alone is 80 px and would fit in 90, but the sprite brings it to 120. As no blank
// separates them, "100" moves down with the sprite, which then starts after three characters, at x
// 30.
TEST(TextLayout, InlineSpriteTakesTheLineHeightAndStaysWithItsWord) {
  // Sprite: font height 20 → 20 tall, 40 wide, glued to "100" (no blank).
  const auto layout = Layout("cost 100<sprite=0>", 90.0f, engine::HorizontalAlign::kLeft);
  const auto lines = Lines(layout);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "cost");
  EXPECT_EQ(lines[1].text, "100#");
  const auto& sprite = layout.items.back();
  ASSERT_EQ(sprite.kind, engine::TextLayoutItem::Kind::kSprite);
  EXPECT_EQ(sprite.sprite, "FishTreatIcon");
  EXPECT_FLOAT_EQ(sprite.h, 20.0f);
  EXPECT_FLOAT_EQ(sprite.w, 40.0f);
  EXPECT_FLOAT_EQ(sprite.x, 30.0f);
}

// At 10 px a character, 35 px holds three, so eight letters split 3 + 3 + 2. The unwrapped line is
// 110 px in a box of 50, and centring starts it at (50 - 110) / 2 = -30.
TEST(TextLayout, BreaksAWordLongerThanTheLineAndKeepsLongLinesWithoutWrap) {
  const auto broken = Lines(Layout("abcdefgh", 35.0f, engine::HorizontalAlign::kLeft));
  ASSERT_EQ(broken.size(), 3u);
  EXPECT_EQ(broken[0].text, "abc");
  EXPECT_EQ(broken[2].text, "gh");
  const auto single = Layout("aaa bbb ccc", 50.0f, engine::HorizontalAlign::kCenter, false);
  ASSERT_EQ(single.lines.size(), 1u);
  EXPECT_FLOAT_EQ(single.minX, -30.0f);  // overflows both sides equally
}

// Ascents are 16 and 32, so the small item's top must sit 16 px below the big one's. The line is
// as high as the larger font's skip, 1.25 × 40 = 50.
TEST(TextLayout, MixedSizesShareABaseline) {
  const auto layout = Layout("a<size=40>B</size>", 500.0f, engine::HorizontalAlign::kLeft);
  ASSERT_EQ(layout.items.size(), 2u);
  const auto& small = layout.items[0];
  const auto& big = layout.items[1];
  EXPECT_FLOAT_EQ(small.y + 0.8f * 20.0f, big.y + 0.8f * 40.0f);
  EXPECT_FLOAT_EQ(layout.height, 50.0f);
}

// Utf8Prefix takes a count of characters and returns bytes: two characters are 1 + 2 = 3, and a
// count past the end stops at the full size. The last character starts after 1 + 2 + 3 = 6 bytes.
TEST(Utf8, LengthPrefixAndLastCharacter) {
  const std::string s = "aé猫🐟";  // 1 + 2 + 3 + 4 bytes
  EXPECT_EQ(engine::Utf8Length(s), 4u);
  EXPECT_EQ(engine::Utf8Prefix(s, 2), 3u);
  EXPECT_EQ(engine::Utf8Prefix(s, 9), s.size());
  EXPECT_EQ(engine::Utf8LastStart(s), 6u);
  EXPECT_EQ(engine::Utf8LastStart(""), 0u);
}

}  // namespace

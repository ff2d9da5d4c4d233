// Text forms of stored values under the invariant culture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/data/Culture.h"

namespace {

using namespace game::culture;

// Whole values keep plain digits whatever their size here, and fractions use as few digits as
// still read back to the same double.
TEST(CultureTest, DoublesUseTheShortestRoundTripText) {
  EXPECT_EQ(FormatDouble(1500), "1500");
  EXPECT_EQ(FormatDouble(0), "0");
  EXPECT_EQ(FormatDouble(-250), "-250");
  EXPECT_EQ(FormatDouble(182.5), "182.5");
  EXPECT_EQ(FormatDouble(1234567), "1234567");  // no group separators
  // Whole values that end in many zeros stay plain digits, never "1e+05".
  EXPECT_EQ(FormatDouble(100000), "100000");
  EXPECT_EQ(FormatDouble(12000000), "12000000");
  EXPECT_EQ(FormatDouble(-3000000), "-3000000");
  EXPECT_EQ(FormatDouble(1e15), "1000000000000000");
  EXPECT_EQ(FormatDouble(0.000125), "0.000125");
  // These need many digits or an exponent, so the check is equality after the round trip and not a
  // fixed text. The last literal is 2^53 + 1, which a double can't hold; it is already rounded to
  // 9007199254740992 before formatting.
  for (double v : {0.1, 1.0 / 3.0, 1e300, -7.25e-8, 9007199254740993.0}) {
    EXPECT_EQ(ParseDouble(FormatDouble(v)), v) << FormatDouble(v);
  }
}

TEST(CultureTest, FloatsUseTheShortestFloatText) {
  EXPECT_EQ(FormatFloat(0.0f), "0");
  EXPECT_EQ(FormatFloat(182.5f), "182.5");
  // Formatting must work on the float itself. Widened to double first, 0.1f would print as
  // 0.10000000149011612.
  EXPECT_EQ(FormatFloat(0.1f), "0.1");
  EXPECT_EQ(FormatFloat(100000.0f), "100000");
  EXPECT_EQ(FormatFloat(12000000.0f), "12000000");
  for (float v : {0.1f, 1.0f / 3.0f, 3.4e38f, 60.016666f}) EXPECT_EQ(ParseFloat(FormatFloat(v)), v);
}

TEST(CultureTest, NumberParsingIsStrict) {
  EXPECT_EQ(ParseDouble("1500"), 1500.0);
  EXPECT_EQ(ParseDouble("-0.5"), -0.5);
  EXPECT_EQ(ParseDouble("1e3"), 1000.0);
  // The parsers return an optional, so a false result means "no value", not zero. Blanks, group
  // separators, a plus sign, hex and the names of non-finite values are refused, and so is 1e400,
  // which overflows a double.
  for (const char* bad : {"", " 1", "1 ", "1,500", "1.500,0", "1500x", "+5", "0x10", "inf", "-inf", "nan",
                          "Infinity", "1e400", "--1", "."}) {
    EXPECT_FALSE(ParseDouble(bad)) << bad;
    EXPECT_FALSE(ParseFloat(bad)) << bad;
  }
  EXPECT_FALSE(ParseFloat("1e39"));  // beyond float
  EXPECT_EQ(ParseInt("-1"), -1);
  EXPECT_EQ(ParseInt("3"), 3);
  // 2147483648 is one more than a 32-bit int can hold and must be refused, not wrapped to a
  // negative number.
  for (const char* bad : {"", "1.5", " 3", "3 ", "2147483648", "+3", "0x3", "three"}) EXPECT_FALSE(ParseInt(bad)) << bad;
  EXPECT_EQ(FormatInt(-1), "-1");
}

TEST(CultureTest, TruthTexts) {
  EXPECT_EQ(FormatBool(true), "True");
  EXPECT_EQ(FormatBool(false), "False");
  EXPECT_EQ(ParseBool("True"), true);
  EXPECT_EQ(ParseBool("tRUE"), true);
  // An empty optional does not equal false, so this proves the text was read and not merely
  // rejected.
  EXPECT_EQ(ParseBool("FALSE"), false);
  for (const char* bad : {"", "1", "0", "yes", " True", "Truee"}) EXPECT_FALSE(ParseBool(bad)) << bad;
}

TEST(CultureTest, DatesUseTheInvariantGeneralPattern) {
  const engine::DateTime d(2020, 1, 31, 15, 4, 5);
  EXPECT_EQ(FormatDate(d), "01/31/2020 15:04:05");
  EXPECT_EQ(ParseDate("01/31/2020 15:04:05"), d);
  EXPECT_EQ(FormatDate(engine::DateTime::Min()), "01/01/0001 00:00:00");
  EXPECT_EQ(ParseDate("01/01/0001 00:00:00"), engine::DateTime::Min());
  EXPECT_EQ(ParseDate("01/01/1950 00:00:00"), engine::DateTime(1950, 1, 1));
  EXPECT_EQ(ParseDate("02/29/2024 23:59:59"), engine::DateTime(2024, 2, 29, 23, 59, 59));
  // Month comes first, so 31 is no month; 2023 has no February 29. Single-digit fields, a missing
  // time, other separators, hour 24, a trailing blank, month 0, year 0 and a letter among the
  // digits are refused too.
  for (const char* bad : {"", "31/01/2020 15:04:05", "02/29/2023 00:00:00", "1/31/2020 15:04:05",
                          "01/31/2020 3:04:05 PM", "01/31/2020", "01-31-2020 15:04:05", "01/31/2020 24:00:00",
                          "01/31/2020 15:04:05 ", "00/10/2020 10:00:00", "01/31/0000 10:00:00", "0a/31/2020 15:04:05"}) {
    EXPECT_FALSE(ParseDate(bad)) << bad;
  }
  // Fractions of a second are not kept.
  const auto withFraction = engine::DateTime::FromTicks(d.Ticks() + 1234567);
  EXPECT_EQ(FormatDate(withFraction), "01/31/2020 15:04:05");
  // Code that compares a date with its stored form must truncate first, or the two differ by the
  // lost fraction.
  EXPECT_EQ(TruncateToSeconds(withFraction), d);
}

}  // namespace

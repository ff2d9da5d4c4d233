// What game and score server agree on: escaping, the request hash, query
// texts, number forms and the secrets file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/AccountSig.h"
#include "protocol/Endpoints.h"
#include "protocol/Query.h"
#include "protocol/RequestHash.h"
#include "protocol/Secrets.h"
#include "protocol/TextForms.h"
#include "protocol/UrlEscape.h"
#include "protocol/ValueForms.h"

namespace {

using namespace protocol;

// Pins the exact text that passes between game and score server. Values go into a query in the
// endpoint's field order, escaped where the field asks for it, followed for signed endpoints by a
// hash of the raw values and the secret; an account signature over the same values can be appended
// after that. Expected hashes are built with Sha256Hex, which is itself checked against a
// published example, so the query tests rest on that one. The readers are held to strict forms:
// malformed text gives no value rather than a best guess.
TEST(UrlEscapeTest, EscapesExactlyTheListedBytes) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"CatFan99", "CatFan99"},
      {"a b", "a+b"},
      {"@&;:<>=?'/\\!#%+$,{}|^[]", "%40%26%3b%3a%3c%3e%3d%3f%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d"},
      {"\"`", "%22%60"},
      {"-_.~*()", "-_.~*()"},  // unreserved and the marks not listed stand for themselves
      {std::string("\x01\x1f\x7f", 3), "%01%1f%7f"},
      {std::string("\0", 1), "%00"},
      {"\xc3\xa9\xf0\x9f\x90\x9f", "%c3%a9%f0%9f%90%9f"},  // é and a fish, as UTF-8 bytes
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlEscape(c.in), c.out) << c.in;
    EXPECT_EQ(UrlUnescape(c.out), c.in) << c.out;
  }
  // Every byte value survives a round trip.
  std::string all;
  // The counter is an int because a char cannot hold 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(UrlUnescape(UrlEscape(all)), all);
}

TEST(UrlEscapeTest, UnescapeReadsUpperCaseHexAndRefusesBrokenEscapes) {
  // Both spellings of the escape give a slash, the plus gives a space and %41 gives A.
  EXPECT_EQ(UrlUnescape("%2F%2f+%41"), "// A");
  // Covers an escape cut off at the end, one with a single digit, and ones whose first or second
  // digit is not hex. The whole text is refused, with no partly decoded result.
  for (const char* bad : {"%", "%4", "%zz", "a%4g", "100%"}) EXPECT_EQ(UrlUnescape(bad), std::nullopt) << bad;
}

TEST(RequestHashTest, IsTheHexSha256OfTheValuesThenTheSecret) {
  // SHA-256("abc"), FIPS 180-4's first example.
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::vector<std::string> values = {"a", "b"};
  // The values and the secret are joined with nothing between them, so a, b and c hash as abc.
  EXPECT_EQ(RequestHash(values, "c"), Sha256Hex("abc"));
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  // A text that merely begins with the other is not equal to it.
  EXPECT_FALSE(ConstantTimeEquals("abc", "abcd"));
}

TEST(QueryTest, BuildsEachEndpointsQueryInFieldOrder) {
  const std::string secret(50, 'S');
  const std::vector<std::string> upload = {"Cat Fan", "1500"};
  // The query carries Cat+Fan but the hash takes Cat Fan with its space, so a receiver has to
  // unescape a value before hashing it.
  EXPECT_EQ(BuildQuery(Info(Endpoint::kUpdateScore), upload, secret),
            "username=Cat+Fan&score=1500&hash=" + Sha256Hex("Cat Fan1500" + secret));

  // Ranks send the username unescaped.
  const std::vector<std::string> ranks = {"120", "1500", "CatFan99"};
  EXPECT_EQ(BuildQuery(Info(Endpoint::kGetLeaderboardRanks), ranks, secret),
            "newScore=120&highScore=1500&username=CatFan99&hash=" + Sha256Hex("1201500CatFan99" + secret));

  // The import endpoints begin with "&".
  const std::vector<std::string> import = {"CatFan99", "", "aB3dE5fG7hJ9"};
  // An empty value keeps its name in the query but adds nothing to the hashed text, where the code
  // follows the username directly.
  EXPECT_EQ(BuildQuery(Info(Endpoint::kImportBackup), import, secret),
            "&username=CatFan99&oldusername=&code=aB3dE5fG7hJ9&hash=" + Sha256Hex("CabLaq18wN4vZ2zU1zA2" + secret));
  const std::vector<std::string> treats = {"", "CODE12345678"};
  EXPECT_EQ(BuildQuery(Info(Endpoint::kImportCollectibles), treats, secret),
            "&username=&code=CODE12345678&hash=" + Sha256Hex("CODE12345678" + secret));

  // The version check carries nothing.
  EXPECT_EQ(BuildQuery(Info(Endpoint::kGetVersion), {}, secret), "");
}

TEST(QueryTest, BackupRecordsCarryTheirFieldsInOrder) {
  const auto& manual = Info(Endpoint::kManualBackups);
  const auto& automatic = Info(Endpoint::kAutomaticBackups);
  // The sizes are asserted, not just expected, because the lines below index up to the last field.
  ASSERT_EQ(manual.fields.size(), 26u);
  ASSERT_EQ(automatic.fields.size(), 27u);
  EXPECT_EQ(manual.fields[5].name, "aboutreward");
  EXPECT_EQ(manual.fields[6].name, "tophatredunlocked");
  // The automatic record has one field more, placed at index 6, so each later field sits one place
  // further on: tophatredunlocked moves from 6 to 7.
  EXPECT_EQ(automatic.fields[6].name, "operatingSys");
  EXPECT_EQ(automatic.fields[7].name, "tophatredunlocked");
  EXPECT_EQ(automatic.fields[26].name, "christmaswreathnecklaceunlocked");
  EXPECT_TRUE(manual.fields[0].escaped);
  // Only the username, the first field, is escaped in a manual backup.
  for (std::size_t i = 1; i < manual.fields.size(); ++i) EXPECT_FALSE(manual.fields[i].escaped);
}

TEST(QueryTest, PathsKeepTheirLetterCase) {
  // FindByPath returns the same table entry as Info, so the addresses can be compared.
  EXPECT_EQ(FindByPath("/Lunadrift/manualbackups.php"), &Info(Endpoint::kManualBackups));
  EXPECT_EQ(FindByPath("/Lunadrift/automaticBackups.php"), &Info(Endpoint::kAutomaticBackups));
  // The two backup paths differ in the case of their b, and matching either one loosely would
  // accept a path the table does not hold.
  EXPECT_EQ(FindByPath("/Lunadrift/automaticbackups.php"), nullptr);
  EXPECT_EQ(FindByPath("/Lunadrift/ManualBackups.php"), nullptr);
  EXPECT_EQ(FindByPath("/lunadrift/getVersion.php"), nullptr);
}

TEST(QueryTest, ParsesWhatItBuilds) {
  // The first value contains both separators, a space and a percent sign, and the last a plus, so
  // each would be split or changed if it went out unescaped.
  const std::vector<std::string> values = {"a&b=c d%", "", "x+y"};
  const auto parsed = ParseQuery(BuildQuery(Info(Endpoint::kImportBackup), values, std::string(50, 'k')));
  ASSERT_TRUE(parsed);
  // Three fields and the hash; the leading & of this endpoint's query makes no empty pair.
  ASSERT_EQ(parsed->size(), 4u);
  EXPECT_EQ((*parsed)[0], (std::pair<std::string, std::string>{"username", "a&b=c d%"}));
  EXPECT_EQ((*parsed)[1].second, "");
  EXPECT_EQ((*parsed)[2].second, "x+y");
  EXPECT_EQ((*parsed)[3].first, "hash");

  // Empty pieces between separators are skipped, a name without = gets an empty value, and a piece
  // starting with = keeps its empty name.
  const auto loose = ParseQuery("&&a=1&b&=2&c=%41");
  ASSERT_TRUE(loose);
  EXPECT_EQ(*loose, (QueryPairs{{"a", "1"}, {"b", ""}, {"", "2"}, {"c", "A"}}));
  // One broken escape refuses the whole query, not just its pair.
  EXPECT_EQ(ParseQuery("a=%g1"), std::nullopt);
}

TEST(TextFormsTest, NumbersAreWrittenAsPlainDigits) {
  EXPECT_EQ(FormatDouble(1500), "1500");
  EXPECT_EQ(FormatDouble(100000), "100000");
  // Large totals must not slip into exponent form; printf's %g would write this one as 1.2e+07.
  EXPECT_EQ(FormatDouble(12000000), "12000000");
  EXPECT_EQ(FormatDouble(-250), "-250");
  EXPECT_EQ(FormatDouble(0.5), "0.5");
  EXPECT_EQ(FormatInt(-1), "-1");
  EXPECT_EQ(FlagText(true), "1");
  EXPECT_EQ(FlagText(false), "0");
}

TEST(TextFormsTest, ServerNumbersReadAsTheInvariantCulture) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1500", 1500},  {" 1500", 1500}, {"42 \n", 42},     {"+5", 5},          {"-1", -1}, {"2.5", 2.5},
      {"1e3", 1000},   {"", std::nullopt}, {" ", std::nullopt}, {"1,500", std::nullopt}, {"1 5", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt}, {"0x10", std::nullopt},
      {"+-5", std::nullopt}, {"++5", std::nullopt}, {"5x", std::nullopt},
  };
  // Spaces around the number, one leading sign and an exponent are accepted. Group separators,
  // hex, names such as inf and values too large for a double are not.
  for (const Case& c : cases) EXPECT_EQ(ParseServerNumber(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(ParseServerInteger(" -1 "), -1);
  EXPECT_EQ(ParseServerInteger("+7"), 7);
  EXPECT_EQ(ParseServerInteger("1.5"), std::nullopt);
  // Twenty nines do not fit in 64 bits and give no value, rather than the nearest limit.
  EXPECT_EQ(ParseServerInteger("99999999999999999999"), std::nullopt);
}

TEST(ValueFormsTest, UsernamesAndCodesAreAsciiLettersAndDigitsOfTheirLengths) {
  struct Case {
    std::string_view text;
    bool username;
    bool code;
  };
  const Case cases[] = {
      {"Tabby", false, false},                 // 5: one short of a username
      {"Tabby1", true, false},                 // 6
      {"TabbyCat2024Garden99", true, false},   // 20
      {"TabbyCat2024Garden990", false, false},  // 21
      {"aB3dE5fG7hJ9", true, true},            // 12: both
      {"aB3dE5fG7hJ", true, false},            // 11
      {"aB3dE5fG7hJ9k", true, false},          // 13
      {"aB3dE5 G7hJ9", false, false},          // a space
      {"aB3dE5-G7hJ9", false, false},          // punctuation
      {"aB3dE5\xc3\xa9G7hJ", false, false},    // a letter outside ASCII, 12 bytes
      {"", false, false},
  };
  // A username has 6 to 20 characters and a code exactly 12, so a 12-character text can be both.
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUsername(c.text), c.username) << '"' << c.text << '"';
    EXPECT_EQ(IsValidCode(c.text), c.code) << '"' << c.text << '"';
  }
  // The alphabets codes are drawn from are codes' characters themselves.
  EXPECT_TRUE(AllAsciiLettersOrDigits(kExportCodeAlphabet));
  // 26 lower-case letters, 26 capitals and 10 digits.
  EXPECT_EQ(kExportCodeAlphabet.size(), 62u);
  EXPECT_TRUE(AllAsciiLettersOrDigits(kTreatCodeAlphabet));
  // Treat codes are drawn without lower-case letters, although IsValidCode accepts them.
  EXPECT_EQ(kTreatCodeAlphabet.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string_view::npos);
}

// Builds a valid secrets file. The letter advances with each signed endpoint, so the first gets 50
// times a and the next 50 times b; the parser refuses two endpoints sharing a secret.
std::string SecretsText(char fill = 'a') {
  std::string text = "# test secrets\n";
  char c = fill;
  for (const EndpointInfo& e : AllEndpoints()) {
    // A line for an unsigned endpoint would make the parser refuse the file.
    if (!e.isSigned) continue;
    text += std::string(e.file) + "=" + std::string(50, c++) + "\n";
  }
  return text;
}

TEST(SecretsTest, ReadsOneSecretPerSignedEndpoint) {
  const auto secrets = ParseSecrets(SecretsText());
  ASSERT_TRUE(secrets) << secrets.error();
  EXPECT_EQ(secrets.value().For(Endpoint::kUpdateScore), std::string(50, 'a'));
  // An endpoint without a secret gives empty text, not an error.
  EXPECT_EQ(secrets.value().For(Endpoint::kGetVersion), "");
}

TEST(SecretsTest, RefusesBadFilesWithoutShowingASecret) {
  const std::string good = SecretsText();
  const std::string shortSecret = "updateScore.php=" + std::string(49, 'z');
  const std::string bad[] = {
      good.substr(0, good.rfind("importCollectibles")),                  // one missing
      good + "updateScore.php=" + std::string(50, 'q') + "\n",             // twice
      good + "nope.php=" + std::string(50, 'q') + "\n",                    // unknown
      good + "getVersion.php=" + std::string(50, 'q') + "\n",              // unsigned endpoint
      "updateScore.php=" + std::string(49, 'z') + " \n" + good.substr(good.find('\n') + 1),  // a space
  };
  for (const std::string& text : bad) {
    const auto r = ParseSecrets(text);
    ASSERT_FALSE(r);
    // The extra secrets are long runs of one letter, so a run of 20 in the message would reveal
    // even a partly quoted secret.
    EXPECT_EQ(r.error().find(std::string(20, 'q')), std::string::npos);
    EXPECT_EQ(r.error().find(std::string(20, 'z')), std::string::npos);
  }
  std::string repeated = SecretsText();
  const auto first = repeated.find(std::string(50, 'b'));
  // Gives the second endpoint the first one's secret. Each line is still well formed, so the
  // refusal is for the repetition alone.
  repeated.replace(first, 50, std::string(50, 'a'));
  EXPECT_FALSE(ParseSecrets(repeated));
}

TEST(AccountSigTest, EachSignedPieceIsBoundToItsPlace) {
  const std::string key = NewAccountKey();
  ASSERT_TRUE(IsAccountKey(key)) << key;
  EXPECT_NE(NewAccountKey(), key);
  const EndpointInfo& upload = Info(Endpoint::kUpdateScore);
  const std::string base = AccountSignature(key, upload, std::vector<std::string>{"CatFan99", "1500"}, 1000);
  EXPECT_EQ(base.size(), 64u);
  // The same inputs give the same signature, which lets the receiver compute it again and compare.
  EXPECT_EQ(AccountSignature(key, upload, std::vector<std::string>{"CatFan99", "1500"}, 1000), base);
  // Each of these differs from the base in one thing only, or joins to the same text.
  const std::string others[] = {
      AccountSignature(key, upload, std::vector<std::string>{"CatFan", "991500"}, 1000),
      AccountSignature(key, upload, std::vector<std::string>{"CatFan99", "15", "00"}, 1000),
      AccountSignature(key, upload, std::vector<std::string>{"CatFan99", "1500"}, 1001),
      AccountSignature(key, upload, std::vector<std::string>{"CatFan99", "150"}, 1000),
      AccountSignature(key, Info(Endpoint::kImportCollectibles), std::vector<std::string>{"CatFan99", "1500"}, 1000),
      AccountSignature(NewAccountKey(), upload, std::vector<std::string>{"CatFan99", "1500"}, 1000),
  };
  // CatFan with 991500, and CatFan99 with 15 and 00, both join to the base's CatFan991500, so the
  // borders between values have to count, as do the key, the endpoint and the time.
  for (const std::string& other : others) EXPECT_NE(other, base);
  // A malformed key gives empty text instead of a signature.
  EXPECT_EQ(AccountSignature("not a key", upload, std::vector<std::string>{"CatFan99", "1500"}, 1000), "");
}

TEST(AccountSigTest, OnlyRequestsForANamedAccountCarryTheFields) {
  const std::string key(64, 'f');
  const std::vector<std::string> values = {"CatFan99", "1500"};
  const std::string query = SignatureQuery(key, Info(Endpoint::kUpdateScore), values, 42);
  // The text starts with &, ready to be appended to a query that is already built.
  EXPECT_EQ(query, "&ts=42&sig=" + AccountSignature(key, Info(Endpoint::kUpdateScore), values, 42));
  EXPECT_EQ(SignatureQuery(key, Info(Endpoint::kGetLeaderboardRanks), std::vector<std::string>{"1", "2", "CatFan99"}, 42),
            "")
      << "acts for no account";
  EXPECT_EQ(SignatureQuery(key, Info(Endpoint::kUsersList), std::vector<std::string>{"CatFan99", ""}, 42), "")
      << "a new name: no old name to act for";
  EXPECT_EQ(SignatureQuery("", Info(Endpoint::kUpdateScore), values, 42), "") << "no key";
}

TEST(AccountSigTest, KeysAndTimestampsReadOnlyInTheirForm) {
  // Empty, too short, 64 characters with a capital F at the end, and 65 characters: a key is
  // exactly 64 lower-case hex digits.
  for (const char* key : {"", "0123", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeF",
                          "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0"}) {
    EXPECT_FALSE(IsAccountKey(key)) << key;
  }
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  for (const Case& c : {Case{"1767225600000", 1767225600000}, Case{"-5", -5}, Case{"0", 0}, Case{"", std::nullopt},
                        Case{"+5", std::nullopt}, Case{"5 ", std::nullopt}, Case{"1e3", std::nullopt},
                        Case{"99999999999999999999", std::nullopt}}) {
    // Stricter than ParseServerInteger, which takes a leading plus and surrounding spaces; here a
    // minus is the only extra character allowed.
    EXPECT_EQ(ParseTimestamp(c.text), c.value) << c.text;
  }
}

}  // namespace

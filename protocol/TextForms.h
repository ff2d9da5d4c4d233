// Value text forms of the requests and answers, and the layout of the backup
// record that an export uploads and an import reads back.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// A score, high score or treat amount: whole values as plain digits
// ("1500", "100000"), other values in their shortest round-trip text.
std::string FormatDouble(double value);
// An integer (a leaderboard start rank, the terms value): decimal digits with
// a leading "-" when negative.
std::string FormatInt(long long value);
// A backup flag: "1" or "0".
std::string FlagText(bool value);

// A number in an answer or request, read as the invariant culture reads it:
// surrounding white space and one leading sign allowed, "." as the decimal
// point, an optional exponent; no group separators; finite values only.
std::optional<double> ParseServerNumber(std::string_view text);
// The same for a whole number that fits a long long ("42", " -1 ", "+7").
std::optional<long long> ParseServerInteger(std::string_view text);

struct UnlockField {
  std::string_view queryField;  // "tophatredunlocked"
  std::string_view item;        // the item identifier, "topHat_red"
};

// The 20 unlock flags of the backup record, in the order they are sent and
// read back.
inline constexpr std::array<UnlockField, 20> kUnlockFields = {{
    {"tophatredunlocked", "topHat_red"},
    {"tophatpurpleunlocked", "topHat_purple"},
    {"partyhatpurpleblueunlocked", "partyHat_purpleBlue"},
    {"partyhatpinkgreenunlocked", "partyHat_pinkGreen"},
    {"capredunlocked", "cap_red"},
    {"capblueunlocked", "cap_blue"},
    {"witchhatunlocked", "witchhat"},
    {"pumpkinheadunlocked", "pumpkinhead"},
    {"santahatunlocked", "santahat"},
    {"snowmanheadunlocked", "snowmanhead"},
    {"collarorangeunlocked", "collar_orange"},
    {"collargreenunlocked", "collar_green"},
    {"bowtiewhiteunlocked", "bowtie_white"},
    {"bowtieredunlocked", "bowtie_red"},
    {"fishnecklacesilverunlocked", "fishnecklace_silver"},
    {"fishnecklacegoldunlocked", "fishnecklace_gold"},
    {"candycornnecklaceunlocked", "candycornnecklace"},
    {"spiderwebnecklaceunlocked", "spiderwebnecklace"},
    {"christmaslightsnecklaceunlocked", "christmaslightsnecklace"},
    {"christmaswreathnecklaceunlocked", "christmaswreathnecklace"},
}};

// The backup record's first six query fields, in order; the automatic
// backup then sends kOperatingSysField with the value "1", and both send
// the unlock flags last.
inline constexpr std::array<std::string_view, 6> kBackupLeadingFields = {
    "username", "version", "termsagree", "highscore", "totalcollectibles", "aboutreward"};
inline constexpr std::string_view kOperatingSysField = "operatingSys";
inline constexpr std::string_view kOperatingSysValue = "1";

// A successful import answer, line by line: "1", then the record.
enum ImportReplyLine : std::size_t {
  kImportStatus = 0,        // "1"
  kImportUsername = 1,      // the imported username
  kImportTermsAgree = 2,    // integer text
  kImportHighScore = 3,     // number text
  kImportTreats = 4,        // number text: the fish treats owned
  kImportAboutReward = 5,   // "1" or "0"
  kImportFirstUnlock = 6,   // 20 flag lines in kUnlockFields order
};
inline constexpr std::size_t kImportReplyLines = kImportFirstUnlock + kUnlockFields.size();  // 26

}  // namespace protocol

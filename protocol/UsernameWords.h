// The words a username may not contain, shared by the game's own check
// before it sends a name and the server's check of every name it is sent,
// so a client that skips the first still meets the second. Matched as
// substrings with exact characters (no word boundaries, no case folding),
// so harmless names that contain one (hello123, grasshopper) are refused
// too: the filter errs on the safe side.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace protocol {

inline constexpr std::array<std::string_view, 170> kUsernameFilterWords = {
    "fuck", "ass", "shit", "tit", "cunt", "piss", "damn", "dick", "sex", "penis", "vagina", "cock", "suck",
    "twat", "skank", "slut", "hell", "bitch", "crap", "screw", "arse", "bastard", "bollocks", "rape", "rapist",
    "molest", "frig", "goddamn", "nigger", "nigga", "whore", "bugger", "chwdp", "cornhole", "fag", "gay",
    "retard", "pussy", "paki", "tranny", "anal", "darn", "douche", "queer", "anus", "beastiality", "blowjob",
    "boner", "bondage", "breast", "boob", "bong", "brothel", "bunghole", "butt", "cameltoe", "cherrypop",
    "clit", "chink", "cocaine", "heroin", "coitus", "intercourse", "condom", "coon", "crack", "crotch", "cum",
    "cunillingus", "cunnilingus", "cunilingus", "dammit", "deepthroat", "defecate", "doggystyle", "dong",
    "dope", "drunk", "dumb", "ejaculate", "dyke", "erect", "excrement", "whitetrash", "faeces", "fart",
    "fellatio", "felatio", "fister", "fisting", "xxx", "fondle", "fornicate", "foursome", "threesome", "fucck",
    "fugly", "fuk", "gangbang", "genital", "goldenshower", "gonorrehea", "gook", "handjob", "hardon", "herpes",
    "holestuffer", "homicide", "hooker", "prostitute", "horny", "hymen", "incest", "jackoff", "jerkoff", "jew",
    "jism", "jizz", "kaffir", "kafir", "kaffer", "knockers", "krap", "kum", "kunt", "lesbo", "lez", "liquor",
    "gun", "mastabate", "masturbate", "marijuana", "meth", "masterbate", "milf", "muff", "narcotic", "nazi",
    "nipple", "orgasm", "pecker", "perv", "poon", "porn", "pot", "pubic", "queef", "racist", "rectum",
    "rimjob", "scrotum", "semen", "shag", "sodom", "wtf", "sperm", "stiffy", "strip", "swallower", "tard",
    "testicle", "terrorist", "threeway", "tonguethrust", "tosser", "turd", "urine", "vulva", "wank", "weewee",
};

// Whether any of `words` occurs in `name`.
template <class Words>
bool ContainsFilteredWord(std::string_view name, const Words& words) {
  return std::any_of(std::begin(words), std::end(words),
                     [name](const auto& word) { return !std::string_view(word).empty() && name.find(word) != std::string_view::npos; });
}

}  // namespace protocol

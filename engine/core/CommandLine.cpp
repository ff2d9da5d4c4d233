/*
 * Keeps flags as table rows, each with a parse callback, and walks argv against that table.
 * Integer and string flags are value flags whose callback checks the text and then writes the
 * caller's target, so targets must outlive parsing. Register flags first, since both parsing and
 * the usage text read the table as it stands.
 */
#include "engine/core/CommandLine.h"

#include <charconv>

namespace engine {

void CommandLine::AddSwitch(std::string name, std::string help, bool* target) {
  flags_.push_back({std::move(name), "", std::move(help), [target](std::string_view) {
                      *target = true;
                      return true;
                    }});
}

void CommandLine::AddValue(std::string name, std::string metavar, std::string help,
                           std::function<bool(std::string_view)> parse) {
  flags_.push_back({std::move(name), std::move(metavar), std::move(help), std::move(parse)});
}

void CommandLine::AddInt(std::string name, std::string metavar, std::string help, long long min, long long max,
                         long long* target) {
  AddValue(std::move(name), std::move(metavar), std::move(help), [=](std::string_view v) {
    long long value = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // The whole text must be a number: for "12x" from_chars stops at the x, so ptr falls short of
    // the end and the value is refused. The target is written only after the range check.
    if (ec != std::errc() || ptr != v.data() + v.size() || value < min || value > max) return false;
    *target = value;
    return true;
  });
}

void CommandLine::AddString(std::string name, std::string metavar, std::string help, std::string* target) {
  AddValue(std::move(name), std::move(metavar), std::move(help), [target](std::string_view v) {
    if (v.empty()) return false;
    *target = std::string(v);
    return true;
  });
}

void CommandLine::AddNote(std::string line) { notes_.push_back(std::move(line)); }

// Stops at the first error, but targets set by earlier arguments keep their new values.
bool CommandLine::Parse(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help_ = true;
      continue;
    }
    const Flag* flag = nullptr;
    for (const auto& f : flags_) {
      // No break here, so when a name is registered twice the later entry wins.
      if (f.name == arg) flag = &f;
    }
    if (!flag) {
      error_ = "unknown flag '" + std::string(arg) + "' (try --help)";
      return false;
    }
    // An empty metavar marks a switch, which consumes no further argument and whose callback
    // result is ignored.
    if (flag->metavar.empty()) {
      flag->parse({});
      continue;
    }
    if (i + 1 >= argc) {
      error_ = flag->name + " needs a value: " + flag->name + " " + flag->metavar;
      return false;
    }
    // The next argument is taken as the value whatever it looks like, even "--help".
    std::string_view value = argv[++i];
    if (!flag->parse(value)) {
      error_ = "bad value '" + std::string(value) + "' for " + flag->name + " (" + flag->help + ")";
      return false;
    }
  }
  return true;
}

std::string CommandLine::Usage(std::string_view program) const {
  std::string out = "usage: " + std::string(program) + " [flags]\n\nflags:\n";
  for (const auto& f : flags_) {
    std::string left = "  " + f.name + (f.metavar.empty() ? "" : " " + f.metavar);
    // Pads to 26 columns so the help texts line up; longer names get two spaces instead.
    if (left.size() < 26) left.resize(26, ' ');
    else left += "  ";
    out += left + f.help + "\n";
  }
  out += "  --help                  show this help and exit\n";
  if (!notes_.empty()) out += "\n";
  for (const auto& note : notes_) out += note + "\n";
  return out;
}

}  // namespace engine

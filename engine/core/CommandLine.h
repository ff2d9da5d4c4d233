// CommandLine: a small table-driven flag parser. The engine registers its own
// flags; the game adds more before parsing. Every flag takes the form
// "--name" or "--name VALUE".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CommandLine {
 public:
  // A switch: present means true.
  void AddSwitch(std::string name, std::string help, bool* target);
  // A flag with a value, checked by `parse` (returns false for a bad value).
  void AddValue(std::string name, std::string metavar, std::string help,
                std::function<bool(std::string_view)> parse);
  void AddInt(std::string name, std::string metavar, std::string help, long long min, long long max,
              long long* target);
  void AddString(std::string name, std::string metavar, std::string help, std::string* target);
  // A line printed after the flags in Usage (for example what a flag's
  // values may be).
  void AddNote(std::string line);

  // Parses argv[1..]. On failure returns false and error() says why in one line.
  [[nodiscard]] bool Parse(int argc, const char* const* argv);
  const std::string& error() const { return error_; }
  bool helpAsked() const { return help_; }
  std::string Usage(std::string_view program) const;

 private:
  struct Flag {
    std::string name;
    std::string metavar;  // empty for switches
    std::string help;
    std::function<bool(std::string_view)> parse;
  };
  std::vector<Flag> flags_;
  std::vector<std::string> notes_;
  std::string error_;
  bool help_ = false;
};

}  // namespace engine

// RecordDump: the support command that prints the decrypted player record.
// It shows every field of PlayerSettings by name and never any secret (the
// stored-value password, keys or configuration).
#pragma once

#include <iosfwd>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {
struct AppOptions;
}

namespace game {

struct PlayerSettings;

class RecordDump {
 public:
  RecordDump() = delete;

  // Every field by its name: numbers as numbers (floats at their shortest
  // float value), texts as texts, dates in their stored text form.
  static nlohmann::ordered_json ToJson(const PlayerSettings& record);

  // Opens the store the game would use (the app's --data-dir or its default
  // folder), loads the record as a scene would, and writes it as indented
  // JSON to `out`. Writes nothing to the store. Returns the exit code.
  static int Run(const engine::AppOptions& appOptions, std::ostream& out);
};

}  // namespace game

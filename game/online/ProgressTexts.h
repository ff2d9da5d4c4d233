// The result-panel texts that the backup, import and treat-code features
// share. Messages about server trouble end with the support address (a build
// setting), so they are built at run time.
#pragma once

#include <string>

namespace engine {
class Label;
}

namespace game::progress {

inline constexpr const char* kRunningHeader = "Running...";
inline constexpr const char* kPleaseWait = "Please wait";
inline constexpr const char* kOldVersionHeader = "Old Game Version";
inline constexpr const char* kUnknownErrorHeader = "Unknown Error";
inline constexpr const char* kConnectionFailureHeader = "Connection Failure";
inline constexpr const char* kDatabaseErrorHeader = "Database Error";
inline constexpr const char* kInvalidEntryHeader = "Invalid Entry";
inline constexpr const char* kInvalidCodeBody = "Please check the code you entered and try again.";
inline constexpr const char* kSuccessHeader = "Success";

// "Unable to connect to server due to unusual activity. ..." (a 403 refusal)
std::string UnusualActivityBody();
// "Unable to connect to database. ..." (the body holds "Connection failed")
std::string DatabaseUnreachableBody();
// "There was an error downloading your data. ..."
std::string DownloadErrorBody();
// "There was an error processing the data. ..."
std::string ProcessingErrorBody();

// What a result panel says.
struct Outcome {
  std::string header;
  std::string body;
};
// The reachability check did not reach the score server: "Server Error" when
// the internet probe answered, else "No Internet Connection".
Outcome Unreachable(bool internetAnswered);

// Puts an outcome on a result panel; either label may be absent.
void ShowResult(engine::Label* header, engine::Label* body, const std::string& headerText,
                const std::string& bodyText);

}  // namespace game::progress

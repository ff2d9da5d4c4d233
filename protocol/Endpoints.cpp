/*
 * Expands the endpoint list at compile time into one constant table and looks its rows up by enum
 * value, path or field name. The list is included twice: first to parse each line's field text
 * into an array of its own, then to build the rows, whose spans point into those arrays. Static
 * assertions check the result, so a line that breaks the table's rules stops the build. The data
 * has static storage, so the references and pointers handed out stay valid while the program runs.
 */
#include "protocol/Endpoints.h"

#include <array>

#include "protocol/TextForms.h"

namespace protocol {
namespace {

// The kinds of EndpointList.h.
enum Kind { kSigned, kSignedAmpersand, kUnsigned };

constexpr std::string_view kBackupFields = "@backup";
constexpr std::string_view kAutomaticBackupFields = "@automaticBackup";

// How many fields a field text of EndpointList.h names.
constexpr std::size_t FieldCount(std::string_view text) {
  if (text == kBackupFields) return kBackupLeadingFields.size() + kUnlockFields.size();
  if (text == kAutomaticBackupFields) return kBackupLeadingFields.size() + 1 + kUnlockFields.size();
  // Counts where names start, so repeated spaces add nothing, just as ParseFields skips empty
  // pieces: "username~ score" gives 2 and "" gives 0.
  std::size_t n = 0;
  bool inName = false;
  for (char c : text) {
    if (c == ' ') {
      inName = false;
    } else if (!inName) {
      inName = true;
      ++n;
    }
  }
  return n;
}

// The fields of a field text: names apart by spaces, "~" after an escaped
// one. The backup record: six leading values, (automatic only)
// operatingSys, then the 20 unlock flags.
template <std::size_t N>
constexpr std::array<Field, N> ParseFields(std::string_view text) {
  // N must be FieldCount of the same text; a smaller N would write past the array, which fails to
  // compile in a constant.
  std::array<Field, N> fields{};
  std::size_t n = 0;
  if (text == kBackupFields || text == kAutomaticBackupFields) {
    for (std::string_view name : kBackupLeadingFields) fields[n++] = Field{name, name == "username"};
    if (text == kAutomaticBackupFields) fields[n++] = Field{kOperatingSysField, false};
    for (const UnlockField& u : kUnlockFields) fields[n++] = Field{u.queryField, false};
    return fields;
  }
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    std::string_view name = text.substr(0, space);
    // After the last name no space is found, so the rest becomes empty and the loop ends.
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    if (name.empty()) continue;
    const bool escaped = name.back() == '~';
    if (escaped) name.remove_suffix(1);
    fields[n++] = Field{name, escaped};
  }
  return fields;
}

// The arrays are named constants because the table's spans refer to them without owning them.
#define LUNADRIFT_ENDPOINT(name, file, urlSetting, secret, fields, kind, actsFor) \
  constexpr auto k##name##Fields = ParseFields<FieldCount(fields)>(fields);
#include "protocol/EndpointList.h"
#undef LUNADRIFT_ENDPOINT
static_assert(kManualBackupsFields.size() == 26 && kAutomaticBackupsFields.size() == 27);

constexpr std::array<EndpointInfo, kEndpointCount> kEndpoints = {{
#define LUNADRIFT_ENDPOINT(name, file, urlSetting, secret, fields, kind, actsFor) \
  {Endpoint::k##name, file, "/Lunadrift/" file, k##name##Fields, kind == kSignedAmpersand, kind != kUnsigned, actsFor},
#include "protocol/EndpointList.h"
#undef LUNADRIFT_ENDPOINT
}};

// The table's order is the enum's, so Info can index it.
constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < kEndpoints.size(); ++i) {
    if (static_cast<std::size_t>(kEndpoints[i].endpoint) != i) return false;
    if (kEndpoints[i].path.substr(0, kPathPrefix.size()) != kPathPrefix) return false;
    // An account is named by one of the endpoint's own fields.
    if (!kEndpoints[i].actsFor.empty()) {
      bool named = false;
      for (const Field& f : kEndpoints[i].fields) named = named || f.name == kEndpoints[i].actsFor;
      if (!named) return false;
    }
  }
  return true;
}
static_assert(InEnumOrder());

}  // namespace

// Indexes without a bounds check, so `endpoint` must be one of the listed values.
const EndpointInfo& Info(Endpoint endpoint) { return kEndpoints[static_cast<std::size_t>(endpoint)]; }

std::span<const EndpointInfo> AllEndpoints() { return kEndpoints; }

const EndpointInfo* FindByPath(std::string_view path) {
  for (const EndpointInfo& e : kEndpoints) {
    if (e.path == path) return &e;
  }
  return nullptr;
}

int FieldIndex(const EndpointInfo& info, std::string_view name) {
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    if (info.fields[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace protocol

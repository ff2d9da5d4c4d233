// ValidateCode: the device's check of a typed code's form, before an import
// or a treat code is sent. A code is 12 ASCII letters and digits; letters of
// either case pass, and the caller sends the code as typed (export codes are
// case sensitive).
#pragma once

#include <regex>
#include <string_view>

#include "engine/core/Component.h"
#include "protocol/ValueForms.h"

namespace game {

class ValidateCode : public engine::Component {
 public:
  ValidateCode();

  // Matches any character of the lower-case copy that is not a-z or 0-9.
  std::regex RgxUrl;

  static constexpr int kValid = 1;
  static constexpr int kEmpty = 2;
  static constexpr int kMalformed = 3;
  static constexpr std::size_t kCodeLength = protocol::kCodeLength;

  // kValid when the code has a code's form, kEmpty when nothing was typed,
  // kMalformed otherwise.
  int ValidateEnteredCode(std::string_view enteredCode) const;
};

}  // namespace game

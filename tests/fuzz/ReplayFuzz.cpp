// libFuzzer target of the replay reader (clang -fsanitize=fuzzer): each input
// is read as a file, and again as the body of a well-formed file so that it
// reaches the parser behind the compressed frame's checksum. Whatever reads
// must write back and read to the same replay. Built as replay-fuzz when
// clang is installed; `make fuzz` runs it for two million inputs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/Replay.h"
#include "tests/protocol/ReplayFuzzInput.h"

namespace {

void Check(const protocol::ReplayReadResult& read) {
  if (!read.ok()) {
    if (read.error.reason.empty()) __builtin_trap();
    return;
  }
  const auto again = protocol::WriteReplay(read.replay);
  if (!again) __builtin_trap();
  if (!(protocol::ReadReplay(again.value()).replay == read.replay)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Check(protocol::ReadReplay(input));
  Check(protocol::ReadReplay(testsupport::FramedReplayBody(input)));
  return 0;
}

// The timedemo's instruction counter: a figure that grows with the work done
// where the kernel offers a counter, and a reason where it does not.
#include "engine/app/InstructionCounter.h"

#include <gtest/gtest.h>

namespace {

TEST(InstructionCounterTest, CountsTheWorkBetweenTwoReadsOrSaysWhyItCannot) {
  const engine::InstructionCounter counter;
  if (!counter.ok()) {
    EXPECT_NE(counter.why().find("perf_event_open: "), std::string::npos) << counter.why();
    EXPECT_EQ(counter.Read(), 0u);
    GTEST_SKIP() << "no instruction counter here: " << counter.why();
  }
  auto work = [&counter](int iterations) {
    volatile int sink = 0;
    const std::uint64_t before = counter.Read();
    for (int i = 0; i < iterations; ++i) sink = sink + i;
    return counter.Read() - before;
  };
  const std::uint64_t small = work(100000);
  const std::uint64_t large = work(1000000);
  EXPECT_GE(small, 100000u);
  EXPECT_GT(large, 5 * small) << "ten times the loop, about ten times the count";
  EXPECT_LT(large, 100000000u);
}

}  // namespace

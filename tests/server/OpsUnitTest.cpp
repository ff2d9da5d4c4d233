// The operator's figures without a running server: the answer classes and
// the once-a-minute report of refusals.
#include <gtest/gtest.h>

#include "server/telemetry/Metrics.h"
#include "server/ops/Operations.h"

namespace server::ops {
namespace {

// Runs ClassifyAnswer over a table of status and body pairs, then counts refusals by hand and
// reads them back through Operations::MinuteReport. The counters sit behind Metrics::Get() and are
// shared by the whole process, while each report covers only what was added since the one before.
// The second test therefore has to take one report and drop it before it counts anything of its
// own.
TEST(AnswerClassTest, EachAnswerOfTheGameHasItsClass) {
  const struct {
    int status;
    const char* body;
    AnswerClass is;
  } cases[] = {
      {200, "1", AnswerClass::kOk},        {200, "12\n3", AnswerClass::kOk},
      {200, "-1", AnswerClass::kMinus1},   {200, "-4", AnswerClass::kMinus4},
      {200, "error", AnswerClass::kError}, {200, "Connection failed", AnswerClass::kConnectionFailed},
      {403, "Forbidden", AnswerClass::kForbidden}, {404, "Not Found", AnswerClass::kNotFound},
      {431, "", AnswerClass::kOtherStatus},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyAnswer(c.status, c.body), c.is) << c.status << " " << c.body;
}

TEST(MinuteReportTest, OneLineAReasonForWhatCameSinceTheLastReport) {
  ServerConfig config;
  Operations operations(config, [] { return std::string(); });
  (void)operations.MinuteReport();  // what other tests in this process counted
  Metrics& m = Metrics::Get();
  // CountRefusal adds one a call, so three kHash calls become the 3 in the first line.
  for (int i = 0; i < 3; ++i) m.CountRefusal(Refusal::kHash);
  m.CountRefusal(Refusal::kRateLimit);
  // Count takes an amount: a single call gives the 5 of the third line.
  m.Count(Metrics::Counter::kConnectionsRefused, 5);
  const std::vector<std::string> lines = operations.MinuteReport();
  EXPECT_EQ(lines, (std::vector<std::string>{"refused in the last minute: 3 requests whose hash did not check",
                                             "refused in the last minute: 1 requests over a client's rate limit",
                                             "refused in the last minute: 5 connections over max_connections"}));
  // The report above already took the 3, 1 and 5, so nothing is left to name.
  EXPECT_TRUE(operations.MinuteReport().empty()) << "a quiet minute says nothing";
  const std::string page = m.Render();
  EXPECT_NE(page.find("# TYPE lunadrift_refused_total counter"), std::string::npos);
  EXPECT_NE(page.find("lunadrift_storage_commit_duration_seconds_bucket{le=\"+Inf\"}"), std::string::npos) << page;
}

}  // namespace
}  // namespace server::ops

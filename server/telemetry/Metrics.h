// The server's own figures, for an operator's Prometheus: one registry per
// process (a server process runs one server), filled by the router, the
// listener, the stores and the rank set from any thread with relaxed atomic
// additions, and written out in the Prometheus text format on the admin
// listener. Only counts, sums and durations are kept: never a name, an
// address or a query.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Endpoints.h"

namespace server::ops {

// What an answer was, as the game reads it: a result ("ok"), one of the
// short answer codes, the storage failure, or an HTTP refusal.
enum class AnswerClass {
  kOk,
  kMinus1,
  kMinus2,
  kMinus3,
  kMinus4,
  kError,
  kConnectionFailed,
  kForbidden,
  kNotFound,
  kOtherStatus,
};
inline constexpr std::size_t kAnswerClassCount = 10;
std::string_view AnswerClassName(AnswerClass c);
// The endpoint's name in metrics and the access log ("getVersion"), "other"
// for null (a path that is no endpoint).
std::string EndpointLabel(const protocol::EndpointInfo* endpoint);
AnswerClass ClassifyAnswer(int status, std::string_view body);

// Why a request was answered 403.
// The account signature: missing or wrong, its time too far from the
// server's, or sent before.
enum class Refusal { kHash, kMissingField, kRateLimit, kSignature, kSignatureTime, kSignatureReplay };
inline constexpr std::size_t kRefusalCount = 6;
std::string_view RefusalName(Refusal r);

// Cumulative buckets of durations in seconds, as Prometheus histograms are.
class Histogram {
 public:
  static constexpr std::array<double, 13> kBounds = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                     0.025,  0.05,    0.1,    0.25,  1.0,    5.0};
  void Observe(double seconds);
  // `name{labels,le="..."}` lines, then _sum and _count.
  void Write(std::string& out, std::string_view name, std::string_view labels) const;

 private:
  std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> buckets_{};
  std::atomic<std::uint64_t> count_{0};
  std::atomic<std::uint64_t> sumMicros_{0};
};

// Cumulative buckets of counts (the changes one group commit held).
class SizeHistogram {
 public:
  static constexpr std::array<std::uint64_t, 7> kBounds = {1, 2, 4, 8, 16, 32, 64};
  void Observe(std::uint64_t n);
  void Write(std::string& out, std::string_view name) const;
  std::uint64_t Count() const { return count_.load(std::memory_order_relaxed); }
  std::uint64_t Sum() const { return sum_.load(std::memory_order_relaxed); }
  // Observations up to kBounds[i] and above kBounds[i - 1] (i == size: above the last).
  std::uint64_t Bucket(std::size_t i) const { return buckets_[i].load(std::memory_order_relaxed); }

 private:
  std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> buckets_{};
  std::atomic<std::uint64_t> count_{0};
  std::atomic<std::uint64_t> sum_{0};
};

class Metrics {
 public:
  enum class Counter {
    kConnectionsRefused,
    kRankRebuilds,
    kRedisErrors,
    kPostgresErrors,
    kStorageErrors,
    kReloads,
    kReloadFailures,
    kRunsVerified,
    kRunsRejected,
    kRunsFailed,
  };
  static constexpr std::size_t kCounterCount = 10;

  // The process's registry.
  static Metrics& Get();

  // One answered request of `endpoint` (null: a path that is no endpoint).
  void CountAnswer(const protocol::EndpointInfo* endpoint, AnswerClass answer, double seconds);
  void CountRefusal(Refusal why);
  void Count(Counter c, std::uint64_t n = 1);
  void ObserveCommit(double seconds) { commits_.Observe(seconds); }
  void ObserveGroupSize(std::uint64_t changes) { groupSizes_.Observe(changes); }
  const SizeHistogram& GroupSizes() const { return groupSizes_; }

  // Figures read when the page is written (connections open, rank-set size,
  // readiness), each a gauge of its own. Replaces a gauge of the same name.
  void SetGauge(std::string name, std::string help, std::function<double()> read);
  void ClearGauges();

  std::uint64_t Answers(const protocol::EndpointInfo* endpoint, AnswerClass answer) const;
  std::uint64_t Refusals(Refusal why) const;
  std::uint64_t Value(Counter c) const;

  // The whole page in the Prometheus text exposition format (0.0.4).
  std::string Render() const;

 private:
  static constexpr std::size_t kSlots = protocol::kEndpointCount + 1;  // the endpoints, then "other"
  static std::size_t Slot(const protocol::EndpointInfo* endpoint);

  std::array<std::array<std::atomic<std::uint64_t>, kAnswerClassCount>, kSlots> answers_{};
  std::array<Histogram, kSlots> latency_;
  std::array<std::atomic<std::uint64_t>, kRefusalCount> refusals_{};
  std::array<std::atomic<std::uint64_t>, kCounterCount> counters_{};
  Histogram commits_;
  SizeHistogram groupSizes_;
  struct Gauge {
    std::string name;
    std::string help;
    std::function<double()> read;
  };
  mutable std::mutex gaugesMutex_;
  std::vector<Gauge> gauges_;
};

// One store transaction that started at `started`: a commit's duration goes
// into the commit histogram, a failure into `failures`.
void ObserveStore(bool ok, std::chrono::steady_clock::time_point started, bool isCommit, Metrics::Counter failures);

// One group commit of `changes` that started at `started`: its duration goes
// into the commit histogram, its size into the group sizes.
void ObserveGroupCommit(int changes, std::chrono::steady_clock::time_point started);

// The version this server was built as, and the build id the linker put in
// the executable (hex; "unknown" without one): together they say exactly
// which binary runs.
std::string_view BuildVersion();
const std::string& BuildId();

}  // namespace server::ops

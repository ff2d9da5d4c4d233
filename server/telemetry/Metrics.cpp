/*
 * Collects the server's counts and durations in atomics, so that recording one takes no lock, and
 * renders them as Prometheus text on request. Answers and latencies are indexed by an endpoint
 * slot, with one extra slot for requests that match no endpoint. Gauges work differently: they are
 * callbacks, kept under a mutex and read while the page is rendered. Render loads each number by
 * itself, so a page produced under load can mix slightly different moments.
 */
#include "server/telemetry/Metrics.h"

#include <link.h>

#include <cstdio>
#include <cstring>

namespace server::ops {
namespace {

// Relaxed order is enough because no other data is published through these numbers; the addition
// is still atomic, so concurrent calls lose no count.
void Add(std::atomic<std::uint64_t>& a, std::uint64_t n = 1) { a.fetch_add(n, std::memory_order_relaxed); }
std::uint64_t Load(const std::atomic<std::uint64_t>& a) { return a.load(std::memory_order_relaxed); }

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

void Header(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// Labels arrive already formatted, such as endpoint="other", and get their braces here. Nothing is
// escaped, so a label value must not contain a quote, a backslash or a line break.
void Line(std::string& out, std::string_view name, std::string_view labels, std::string_view value) {
  out.append(name);
  if (!labels.empty()) out.append("{").append(labels).append("}");
  out.append(" ").append(value).append("\n");
}

// Indexed by the value of Metrics::Counter, like the help texts below. A new counter needs its
// entry at the same position in both arrays: too few entries still compile and leave empty text at
// the end.
constexpr std::array<std::string_view, Metrics::kCounterCount> kCounterNames = {
    "lunadrift_connections_refused_total", "lunadrift_rank_index_rebuilds_total",
    "lunadrift_redis_errors_total",        "lunadrift_postgres_errors_total",
    "lunadrift_storage_errors_total",      "lunadrift_reloads_total",
    "lunadrift_reload_failures_total",
    "lunadrift_runs_verified_total",       "lunadrift_runs_rejected_total",
    "lunadrift_runs_failed_total",
};
constexpr std::array<std::string_view, Metrics::kCounterCount> kCounterHelp = {
    "Connections closed at once because the server was at max_connections.",
    "Rebuilds of the rank index from the store.",
    "Redis calls that failed (connection, timeout or error reply).",
    "PostgreSQL operations that failed.",
    "Store operations that failed (answered Connection failed).",
    "Configuration reloads (SIGHUP) applied.",
    "Configuration reloads refused (the old settings stayed).",
    "Replayed runs that played to the score they claim.",
    "Replayed runs that played to something else than they claim.",
    "Runs no verdict came for (a verifier crashed, hung, ran out of CPU time or refused the replay).",
};

}  // namespace

// These strings become label values, so changing one starts a new time series. The return after
// the switch also covers a value outside the enum.
std::string_view AnswerClassName(AnswerClass c) {
  switch (c) {
    case AnswerClass::kOk: return "ok";
    case AnswerClass::kMinus1: return "-1";
    case AnswerClass::kMinus2: return "-2";
    case AnswerClass::kMinus3: return "-3";
    case AnswerClass::kMinus4: return "-4";
    case AnswerClass::kError: return "error";
    case AnswerClass::kConnectionFailed: return "connection_failed";
    case AnswerClass::kForbidden: return "forbidden";
    case AnswerClass::kNotFound: return "not_found";
    case AnswerClass::kOtherStatus: break;
  }
  return "other_status";
}

// The status is judged first, so the body matters only for a 200: answer codes and storage
// failures travel as body text there. The whole body must match, so "-10" counts as ok.
AnswerClass ClassifyAnswer(int status, std::string_view body) {
  if (status == 403) return AnswerClass::kForbidden;
  if (status == 404) return AnswerClass::kNotFound;
  if (status != 200) return AnswerClass::kOtherStatus;
  if (body == "-1") return AnswerClass::kMinus1;
  if (body == "-2") return AnswerClass::kMinus2;
  if (body == "-3") return AnswerClass::kMinus3;
  if (body == "-4") return AnswerClass::kMinus4;
  if (body == "error") return AnswerClass::kError;
  if (body == "Connection failed") return AnswerClass::kConnectionFailed;
  return AnswerClass::kOk;
}

std::string EndpointLabel(const protocol::EndpointInfo* endpoint) {
  if (!endpoint) return "other";
  // Keeps the file name up to its first dot. Without a dot, find returns npos and substr keeps the
  // whole name.
  return std::string(endpoint->file.substr(0, endpoint->file.find('.')));
}

std::string_view RefusalName(Refusal r) {
  switch (r) {
    case Refusal::kHash: return "hash";
    case Refusal::kMissingField: return "missing_field";
    case Refusal::kSignature: return "signature";
    case Refusal::kSignatureTime: return "signature_time";
    case Refusal::kSignatureReplay: return "signature_replay";
    case Refusal::kRateLimit: break;
  }
  return "rate_limit";
}

void Histogram::Observe(double seconds) {
  // Finds the first bound that is not below the value, so a value equal to a bound belongs to that
  // bound's bucket. Past the last bound the index equals kBounds.size(), the overflow bucket. The
  // bounds must ascend for this to work.
  std::size_t i = 0;
  while (i < kBounds.size() && seconds > kBounds[i]) ++i;
  Add(buckets_[i]);
  Add(count_);
  // The sum is kept in whole microseconds so that an integer atomic can hold it. A negative
  // duration adds 0, since converting a negative double to an unsigned type is undefined.
  Add(sumMicros_, static_cast<std::uint64_t>(seconds > 0 ? seconds * 1e6 : 0));
}

void SizeHistogram::Observe(std::uint64_t n) {
  std::size_t i = 0;
  while (i < kBounds.size() && n > kBounds[i]) ++i;
  Add(buckets_[i]);
  Add(count_);
  Add(sum_, n);
}

void SizeHistogram::Write(std::string& out, std::string_view name) const {
  const std::string bucket = std::string(name) + "_bucket";
  // Observe puts a value into one bucket, while the text format wants running totals: buckets
  // holding 3, 2 and 1 are written as 3, 5 and 6, the last one under +Inf.
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i <= kBounds.size(); ++i) {
    cumulative += Load(buckets_[i]);
    const std::string le = i < kBounds.size() ? std::to_string(kBounds[i]) : "+Inf";
    Line(out, bucket, "le=\"" + le + "\"", std::to_string(cumulative));
  }
  Line(out, std::string(name) + "_sum", "", std::to_string(Load(sum_)));
  Line(out, std::string(name) + "_count", "", std::to_string(Load(count_)));
}

void Histogram::Write(std::string& out, std::string_view name, std::string_view labels) const {
  const std::string bucket = std::string(name) + "_bucket";
  // The bound joins the caller's labels after a comma, as in endpoint="other",le="0.5"; without
  // labels there must be no leading comma.
  const std::string prefix = labels.empty() ? std::string() : std::string(labels) + ",";
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i <= kBounds.size(); ++i) {
    cumulative += Load(buckets_[i]);
    const std::string le = i < kBounds.size() ? Number(kBounds[i]) : "+Inf";
    Line(out, bucket, prefix + "le=\"" + le + "\"", std::to_string(cumulative));
  }
  // Back from microseconds to seconds: 1500000 is written as 1.5.
  Line(out, std::string(name) + "_sum", labels, Number(static_cast<double>(Load(sumMicros_)) / 1e6));
  Line(out, std::string(name) + "_count", labels, std::to_string(Load(count_)));
}

Metrics& Metrics::Get() {
  static Metrics metrics;
  return metrics;
}

std::size_t Metrics::Slot(const protocol::EndpointInfo* endpoint) {
  // No endpoint maps to the slot after the last real one. Render turns a slot back into a name by
  // indexing AllEndpoints(), so that list must stay in the order of the enum values.
  return endpoint ? static_cast<std::size_t>(endpoint->endpoint) : protocol::kEndpointCount;
}

// No separate request total is kept; Render adds up the classes of a slot to get it.
void Metrics::CountAnswer(const protocol::EndpointInfo* endpoint, AnswerClass answer, double seconds) {
  const std::size_t slot = Slot(endpoint);
  Add(answers_[slot][static_cast<std::size_t>(answer)]);
  latency_[slot].Observe(seconds);
}

void Metrics::CountRefusal(Refusal why) { Add(refusals_[static_cast<std::size_t>(why)]); }
void Metrics::Count(Counter c, std::uint64_t n) { Add(counters_[static_cast<std::size_t>(c)], n); }

std::uint64_t Metrics::Answers(const protocol::EndpointInfo* endpoint, AnswerClass answer) const {
  return Load(answers_[Slot(endpoint)][static_cast<std::size_t>(answer)]);
}
std::uint64_t Metrics::Refusals(Refusal why) const { return Load(refusals_[static_cast<std::size_t>(why)]); }
std::uint64_t Metrics::Value(Counter c) const { return Load(counters_[static_cast<std::size_t>(c)]); }

void Metrics::SetGauge(std::string name, std::string help, std::function<double()> read) {
  std::lock_guard lock(gaugesMutex_);
  // Setting a known name replaces its callback in place, so the page never carries the same gauge
  // twice.
  for (Gauge& g : gauges_) {
    if (g.name == name) {
      g.help = std::move(help);
      g.read = std::move(read);
      return;
    }
  }
  gauges_.push_back(Gauge{std::move(name), std::move(help), std::move(read)});
}

void Metrics::ClearGauges() {
  // Render calls the callbacks under this mutex. Once ClearGauges returns, none of the cleared
  // ones is still running there, and what they refer to can be destroyed.
  std::lock_guard lock(gaugesMutex_);
  gauges_.clear();
}

std::string Metrics::Render() const {
  std::string out;
  out.reserve(64 * 1024);
  Header(out, "lunadrift_build_info", "gauge", "The running build: version and linker build id.");
  Line(out, "lunadrift_build_info",
       "version=\"" + std::string(BuildVersion()) + "\",build_id=\"" + BuildId() + "\"", "1");

  auto endpointName = [](std::size_t slot) {
    return EndpointLabel(slot == protocol::kEndpointCount ? nullptr : &protocol::AllEndpoints()[slot]);
  };
  Header(out, "lunadrift_requests_total", "counter", "Requests answered, by endpoint.");
  for (std::size_t s = 0; s < kSlots; ++s) {
    std::uint64_t total = 0;
    // Summed over the answer classes, so an answer counted between this loop and the next can make
    // the two metrics differ for a moment.
    for (const auto& a : answers_[s]) total += Load(a);
    Line(out, "lunadrift_requests_total", "endpoint=\"" + endpointName(s) + "\"", std::to_string(total));
  }
  Header(out, "lunadrift_answers_total", "counter",
         "Answers by endpoint and class: ok, an answer code, connection_failed, or an HTTP refusal.");
  for (std::size_t s = 0; s < kSlots; ++s) {
    for (std::size_t c = 0; c < kAnswerClassCount; ++c) {
      const std::uint64_t n = Load(answers_[s][c]);
      if (n == 0) continue;  // a page of zeros for every pair says nothing
      Line(out, "lunadrift_answers_total",
           "endpoint=\"" + endpointName(s) + "\",class=\"" +
               std::string(AnswerClassName(static_cast<AnswerClass>(c))) + "\"",
           std::to_string(n));
    }
  }
  Header(out, "lunadrift_refused_total", "counter", "Requests answered 403, by reason.");
  for (std::size_t r = 0; r < kRefusalCount; ++r) {
    // Reasons with a count of zero are written too, unlike the answer pairs above, so each series
    // exists before its first refusal.
    Line(out, "lunadrift_refused_total", "reason=\"" + std::string(RefusalName(static_cast<Refusal>(r))) + "\"",
         std::to_string(Load(refusals_[r])));
  }
  Header(out, "lunadrift_request_duration_seconds", "histogram",
         "Time from a read request to its answer, by endpoint.");
  for (std::size_t s = 0; s < kSlots; ++s) {
    latency_[s].Write(out, "lunadrift_request_duration_seconds", "endpoint=\"" + endpointName(s) + "\"");
  }
  Header(out, "lunadrift_storage_commit_duration_seconds", "histogram",
         "Duration of each write transaction, commit included.");
  commits_.Write(out, "lunadrift_storage_commit_duration_seconds", "");
  Header(out, "lunadrift_storage_group_commit_changes", "histogram",
         "Changes made durable by each group commit (one sync for all of them).");
  groupSizes_.Write(out, "lunadrift_storage_group_commit_changes");
  for (std::size_t c = 0; c < kCounterCount; ++c) {
    Header(out, kCounterNames[c], "counter", kCounterHelp[c]);
    Line(out, kCounterNames[c], "", std::to_string(Load(counters_[c])));
  }
  // Held while the callbacks run, so a callback must not call SetGauge, ClearGauges or Render,
  // which take the same mutex. A slow callback also delays those calls.
  std::lock_guard lock(gaugesMutex_);
  for (const Gauge& g : gauges_) {
    Header(out, g.name, "gauge", g.help);
    Line(out, g.name, "", Number(g.read()));
  }
  return out;
}

void ObserveStore(bool ok, std::chrono::steady_clock::time_point started, bool isCommit, Metrics::Counter failures) {
  // A failure adds to the counter the caller chose and records no duration, so failed commits do
  // not distort the histogram. A successful read records nothing.
  if (!ok) return Metrics::Get().Count(failures);
  if (isCommit) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    Metrics::Get().ObserveCommit(took.count());
  }
}

void ObserveGroupCommit(int changes, std::chrono::steady_clock::time_point started) {
  // The group is timed once, not per change: 20 changes in a 5 ms commit give one duration of
  // 0.005 and one size of 20.
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  Metrics::Get().ObserveCommit(took.count());
  // A negative count becomes 0 first, because the cast would turn it into a huge unsigned number.
  Metrics::Get().ObserveGroupSize(static_cast<std::uint64_t>(changes < 0 ? 0 : changes));
}

std::string_view BuildVersion() { return LUNADRIFT_SERVER_APP_VERSION; }

const std::string& BuildId() {
  // The GNU build-id note of the executable itself (the first object
  // dl_iterate_phdr reports), read once.
  static const std::string id = [] {
    std::string hex;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
          auto& out = *static_cast<std::string*>(data);
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& ph = info->dlpi_phdr[i];
            if (ph.p_type != PT_NOTE) continue;
            // Segment addresses are relative to where the object was loaded, so the load address
            // is added.
            const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
            const unsigned char* end = p + ph.p_memsz;
            // A segment can hold several notes in a row, each a header, a name and a descriptor.
            // The loop goes on while a whole header still fits.
            while (p + sizeof(ElfW(Nhdr)) <= end) {
              ElfW(Nhdr) note;
              // Copied out rather than read through a cast pointer, which would depend on the
              // alignment of p.
              std::memcpy(&note, p, sizeof note);
              const unsigned char* name = p + sizeof note;
              // Name and descriptor are padded to four bytes: a length of 5 takes up 8, a length
              // of 4 stays 4.
              const unsigned char* desc = name + ((note.n_namesz + 3) & ~3u);
              // The name length of 4 includes the terminating null, which memcmp compares as well.
              // The descriptor must end inside the segment before its bytes are read.
              if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                  desc + note.n_descsz <= end) {
                static const char* digits = "0123456789abcdef";
                for (unsigned k = 0; k < note.n_descsz; ++k) {
                  // High half first, so the byte 0xa3 becomes "a3".
                  out.push_back(digits[desc[k] >> 4]);
                  out.push_back(digits[desc[k] & 15]);
                }
                // A nonzero return ends the walk over the loaded objects.
                return 1;
              }
              p = desc + ((note.n_descsz + 3) & ~3u);
            }
          }
          return 1;  // only the executable
        },
        &hex);
    // Without a build-id note the string stays empty, and the label reads "unknown".
    return hex.empty() ? std::string("unknown") : hex;
  }();
  return id;
}

}  // namespace server::ops

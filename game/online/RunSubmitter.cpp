#include "game/online/RunSubmitter.h"

#include <array>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/data/DataController.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "protocol/RequestHash.h"

namespace game {

using protocol::Endpoint;

RunSubmitter::Outcome RunSubmitter::Read(const ServerAnswer& answer) {
  if (answer.isTransportFailure()) {
    if (answer.isForbidden()) return Outcome::kForbidden;
    // No answer at all, or the server (or the proxy before it) failing.
    if (answer.status() == 0 || answer.status() >= 500) return Outcome::kNotReached;
    return Outcome::kRefused;  // another refusal of the request as sent (413, 400)
  }
  if (answer.isDatabaseFailure()) return Outcome::kNotReached;
  const std::string_view body = answer.trimmedBody();
  if (body == "1") return Outcome::kTaken;
  if (body == "0") return Outcome::kAlreadyThere;
  if (body == "-1") return Outcome::kRefused;
  return Outcome::kUnknownAnswer;
}

std::string RunSubmitter::RequestUrl(const DataController& data, const std::string& username,
                                     const std::string& bytes) {
  const std::array<std::string, 2> values = {username, protocol::Sha256Hex(bytes)};
  // Signed with the record's account key too, as every request acting for the player is.
  return BuildRequestUrl(data, EndpointUrl(data, Endpoint::kSubmitRun), Endpoint::kSubmitRun, values,
                         BuildSecret(Endpoint::kSubmitRun));
}

RunQueue& RunSubmitter::queue(engine::EngineContext& ctx) {
  if (!opened_) {
    opened_ = true;
    // Beside the player record; a record kept in memory keeps these in memory too.
    if (ctx.store && ctx.store->persistent() && !ctx.store->filePath().empty()) {
      queue_.Open(std::filesystem::path(ctx.store->filePath()).parent_path() / RunQueue::kFolderName);
    }
  }
  return queue_;
}

void RunSubmitter::RunFinished(engine::EngineContext& ctx, std::uint64_t runId, std::string bytes,
                               const DataController* data) {
  lastRunFinished_ = runId;
  if (data && !data->GetUserName().empty() && data->HasAgreedToTerms()) {
    held_.reset();
    queue(ctx).Add(data->GetUserName(), std::move(bytes));
    return;
  }
  held_ = Held{runId, std::move(bytes)};
}

void RunSubmitter::Claim(engine::EngineContext& ctx, std::uint64_t runId, const std::string& username) {
  if (!held_ || held_->runId != runId || username.empty()) return;
  queue(ctx).Add(username, std::move(held_->bytes));
  held_.reset();
}

engine::Task RunSubmitter::SendQueued(engine::Component& owner, const DataController& data, std::uint64_t runId) {
  engine::EngineContext& ctx = owner.Engine();
  if (expectsReplays_ && lastRunFinished_ != runId) {
    // A run too long to record never comes: two frames at most.
    const std::uint64_t lastFrame = ctx.time.frameCount() + 2;
    engine::Until recorded([this, runId, &ctx, lastFrame] {
      return lastRunFinished_ == runId || ctx.time.frameCount() >= lastFrame;
    });
    co_await recorded;
    Claim(ctx, runId, data.GetUserName());
  }
  RunQueue& q = queue(ctx);
  const std::string username = data.GetUserName();
  std::vector<std::uint64_t> others;
  std::vector<std::uint64_t> awaited;
  for (const RunQueue::Entry& e : q.entries()) {
    if (e.username != username) {
      others.push_back(e.sequence);
      continue;
    }
    awaited.push_back(e.sequence);
    if (sending_.insert(e.sequence).second) {
      owner.StartTask(SendOne(owner, e.sequence, RequestUrl(data, username, e.bytes), e.bytes));
    }
  }
  for (std::uint64_t sequence : others) {
    engine::LogInfo("an unsent run of another username is dropped");
    q.Remove(sequence);
  }
  if (awaited.empty()) co_return;
  const double deadline = ctx.time.unscaledTime() + kAnswerWaitSeconds;
  // A named awaitable: GCC 12 destroys a lambda's copied captures twice when
  // the lambda is a temporary of the co_await expression.
  engine::Until answered([this, awaited = std::move(awaited), &ctx, deadline] {
    if (ctx.time.unscaledTime() >= deadline) return true;
    for (std::uint64_t sequence : awaited) {
      if (sending_.contains(sequence)) return false;
    }
    return true;
  });
  co_await answered;
}

engine::Task RunSubmitter::SendOne(engine::Component& owner, std::uint64_t sequence, std::string url,
                                   std::string bytes) {
  // However the task ends (answered, or dropped with its scene), the run is
  // no longer on its way.
  struct Sending {
    std::set<std::uint64_t>& set;
    std::uint64_t sequence;
    ~Sending() { set.erase(sequence); }
  } sending{sending_, sequence};

  const ServerAnswer answer(co_await SendPost(owner, std::move(url), std::move(bytes), kContentType));
  const Outcome outcome = Read(answer);
  if (KeepsQueued(outcome)) co_return;
  if (outcome == Outcome::kRefused || outcome == Outcome::kForbidden || outcome == Outcome::kUnknownAnswer) {
    engine::LogWarning("the score server did not take a run's replay (" +
                       (answer.transportError() ? *answer.transportError() : std::string(answer.trimmedBody())) +
                       "); it is not sent again");
  }
  queue(owner.Engine()).Remove(sequence);
}

}  // namespace game

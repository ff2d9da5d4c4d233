/*
 * Turns endpoint calls into HTTP exchanges with a test server and waits for their answers on the
 * calling thread. Start joins Url and Query and hands the request to the network, and Await pumps
 * that network until the reply is ready. Call then passes the body of an answer without error to
 * the key store, which Query signs from, so the call that brings an account's key has to finish
 * before signed calls for that account.
 */
#include "tests/support/ServerClient.h"

#include <chrono>
#include <thread>

#include "game/online/ServerRequest.h"
#include "protocol/Query.h"

namespace testsupport {

ServerClient::ServerClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}

std::string ServerClient::Url(protocol::Endpoint endpoint) const {
  return baseUrl_ + std::string(protocol::Info(endpoint).path) + "?";
}

std::string ServerClient::Secret(protocol::Endpoint endpoint) const { return std::string(game::BuildSecret(endpoint)); }

std::string ServerClient::Query(protocol::Endpoint endpoint, const std::vector<std::string>& values) const {
  // The signature covers the same values and goes after the finished query; its time is read from
  // clock_ on each call.
  return protocol::BuildQuery(protocol::Info(endpoint), values, game::BuildSecret(endpoint)) +
         Signature(endpoint, values);
}

engine::Pending<engine::net::HttpResponse> ServerClient::Start(protocol::Endpoint endpoint,
                                                              const std::vector<std::string>& values) {
  // Returns without waiting: the reply needs later pumping, by Await or Pump.
  return game::SendRequest(network_, Url(endpoint) + Query(endpoint, values));
}

HttpAnswer ServerClient::Await(const engine::Pending<engine::net::HttpResponse>& reply) {
  // The bound only keeps a broken exchange from hanging the suite.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!reply.ready() && std::chrono::steady_clock::now() < giveUp) {
    network_.Pump();
    // Checked again after the pump, so a reply that has just arrived costs no sleep.
    if (!reply.ready()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  HttpAnswer answer;
  if (!reply.ready()) {
    answer.error = "no answer within two minutes";
    return answer;
  }
  answer.error = reply.value().error.value_or("");
  answer.status = reply.value().status;
  answer.body = reply.value().body;
  return answer;
}

HttpAnswer ServerClient::Call(protocol::Endpoint endpoint, const std::vector<std::string>& values) {
  HttpAnswer answer = Await(Start(endpoint, values));
  // An answer with an error, a timeout included, teaches no keys.
  if (answer.error.empty()) keys_->Learn(endpoint, values, answer.body);
  return answer;
}

HttpAnswer ServerClient::CallWithQuery(protocol::Endpoint endpoint, const std::string& query) {
  return Await(game::SendRequest(network_, Url(endpoint) + query));
}

HttpAnswer ServerClient::Get(const std::string& target) { return Await(game::SendRequest(network_, baseUrl_ + target)); }

}  // namespace testsupport

#include "tests/support/ServerClient.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "protocol/Query.h"
#include "tests/support/ServerProcess.h"

namespace testsupport {
namespace {

std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

const char* ReasonPhrase(long status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

}  // namespace

ServerClient::ServerClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto secrets = protocol::LoadSecretsFile(ServerProcess::SecretsPath());
  if (!secrets) std::abort();
  secrets_ = secrets.value();
  curl_ = curl_easy_init();
}

ServerClient::~ServerClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

std::string ServerClient::Query(protocol::Endpoint endpoint, const std::vector<std::string>& values) const {
  return protocol::BuildQuery(protocol::Info(endpoint), values, secrets_.For(endpoint));
}

HttpAnswer ServerClient::Call(protocol::Endpoint endpoint, const std::vector<std::string>& values) {
  return CallWithQuery(endpoint, Query(endpoint, values));
}

HttpAnswer ServerClient::CallWithQuery(protocol::Endpoint endpoint, const std::string& query) {
  return Get(std::string(protocol::Info(endpoint).path) + "?" + query);
}

HttpAnswer ServerClient::Get(const std::string& target) {
  CURL* curl = static_cast<CURL*>(curl_);
  HttpAnswer answer;
  const std::string url = baseUrl_ + target;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ServerProcess::CertificatePath().c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The target goes out as written ("/../" included): tests probe the router.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) {
    answer.error = curl_easy_strerror(rc);
    return answer;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  if (answer.status != 200) {
    answer.error = "HTTP/1.1 " + std::to_string(answer.status) + " " + ReasonPhrase(answer.status);
  }
  return answer;
}

}  // namespace testsupport

#include "engine/net/HttpClient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cassert>
#include <cstring>
#include <span>

#include "engine/core/Log.h"

namespace engine::net {

namespace {

// curl's global state is set up once per process, before the first handle
// (and so before any thread that curl might start).
void EnsureCurlGlobal() {
  static const bool started = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      LogError("libcurl could not start; every HTTP request will fail");
      return false;
    }
    return true;
  }();
  (void)started;
}

std::vector<std::uint8_t> DerOf(X509* cert) {
  std::vector<std::uint8_t> der;
  const int n = i2d_X509(cert, nullptr);
  if (n <= 0) return der;
  der.resize(static_cast<std::size_t>(n));
  unsigned char* out = der.data();
  if (i2d_X509(cert, &out) != n) der.clear();
  return der;
}

constexpr const char* kRefusedText = "SSL certificate problem: the certificate was refused";

}  // namespace

struct HttpClient::Transfer {
  HttpClient* client = nullptr;
  CURL* easy = nullptr;
  std::string url;
  PendingSource<HttpResponse> source;
  std::unique_ptr<CertificateHandler> certificates;
  std::string requestBody;             // a POST's body; curl reads it in place
  struct curl_slist* headers = nullptr;  // a POST's request headers
  std::string body;
  std::string statusLine;
  char errorText[CURL_ERROR_SIZE] = {};
  bool checkedInHandshake = false;  // the handler saw this request's certificate already
  bool refused = false;             // the handler said no
  bool tooLong = false;             // the body went past the client's limit

  // Asks the handler about one certificate; remembers a refusal.
  bool Validate(X509* cert) {
    const std::vector<std::uint8_t> der = cert ? DerOf(cert) : std::vector<std::uint8_t>{};
    const bool ok = !der.empty() && certificates->ValidateCertificate(std::span<const std::uint8_t>(der));
    if (!ok) refused = true;
    return ok;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    if (n > t->client->options().maxBodyBytes - t->body.size()) {
      // Returning less than was given makes curl end the transfer.
      t->tooLong = true;
      return 0;
    }
    t->body.append(data, n);
    return n;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      // A later response (after an interim 1xx) replaces an earlier one.
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
      static_cast<Transfer*>(self)->statusLine.assign(line);
    }
    return n;
  }

  // The whole certificate check of a new connection: the leaf goes to the
  // handler; no chain, host name or date is looked at.
  static int OnVerifyChain(X509_STORE_CTX* store, void* self) {
    auto* t = static_cast<Transfer*>(self);
    t->checkedInHandshake = true;
    if (t->Validate(X509_STORE_CTX_get0_cert(store))) return 1;
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
  }

  static CURLcode OnSslContext(CURL* /*easy*/, void* sslContext, void* self) {
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    // SSL_VERIFY_PEER makes a refusal end the handshake; the callback replaces
    // OpenSSL's own chain verification entirely. No renegotiation: the
    // callback's transfer may be gone by the time a server asked for one.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, &Transfer::OnVerifyChain, self);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
    return CURLE_OK;
  }

  // Runs once the connection is ready, new or reused, before the request goes
  // out. A reused connection had its certificate checked by an earlier
  // request's handler; this request's handler gets to see it too.
  static int OnBeforeRequest(void* self, char* /*primaryIp*/, char* /*localIp*/, int /*primaryPort*/,
                             int /*localPort*/) {
    auto* t = static_cast<Transfer*>(self);
    if (!t->certificates || t->checkedInHandshake) return CURL_PREREQFUNC_OK;
    struct curl_tlssessioninfo* info = nullptr;
    if (curl_easy_getinfo(t->easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info ||
        info->backend != CURLSSLBACKEND_OPENSSL || !info->internals) {
      t->refused = true;  // a request with a pin never goes out unencrypted
      return CURL_PREREQFUNC_ABORT;
    }
    X509* peer = SSL_get1_peer_certificate(static_cast<SSL*>(info->internals));
    const bool ok = t->Validate(peer);
    X509_free(peer);
    return ok ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  }
};

HttpClient::HttpClient(HttpClientOptions options) : options_(options) {
  EnsureCurlGlobal();
  CURLM* multi = curl_multi_init();
  multi_ = multi;
  if (!multi) {
    LogError("libcurl could not make a multi handle; every HTTP request will fail");
    return;
  }
  curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &HttpClient::OnSocket);
  curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &HttpClient::OnTimer);
  curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
}

HttpClient::~HttpClient() {
  auto* multi = static_cast<CURLM*>(multi_);
  for (auto& [raw, t] : transfers_) {
    if (multi) curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
  }
  transfers_.clear();
  if (multi) curl_multi_cleanup(multi);
}

Pending<HttpResponse> HttpClient::Get(std::string url, std::unique_ptr<CertificateHandler> certificates) {
  return Start(std::move(url), std::nullopt, std::move(certificates));
}

Pending<HttpResponse> HttpClient::Post(std::string url, std::string body, std::string contentType,
                                       std::unique_ptr<CertificateHandler> certificates) {
  return Start(std::move(url), Upload{std::move(body), std::move(contentType)}, std::move(certificates));
}

Pending<HttpResponse> HttpClient::Start(std::string url, std::optional<Upload> upload,
                                        std::unique_ptr<CertificateHandler> certificates) {
  assert(OnMainThread() && "HttpClient is for the main thread only");
  auto t = std::make_unique<Transfer>();
  Pending<HttpResponse> pending = t->source.pending();
  t->client = this;
  t->url = std::move(url);
  t->certificates = std::move(certificates);
  auto* multi = static_cast<CURLM*>(multi_);
  CURL* easy = multi ? curl_easy_init() : nullptr;
  if (!easy) {
    t->source.Resolve(HttpResponse{std::string("the HTTP client is not available"), {}, 0});
    return pending;
  }
  t->easy = easy;
  Transfer* raw = t.get();
  curl_easy_setopt(easy, CURLOPT_URL, raw->url.c_str());
  if (upload) {
    raw->requestBody = std::move(upload->body);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, raw->requestBody.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(raw->requestBody.size()));
    // An empty "Expect:" stops curl from waiting for a 100 Continue first.
    for (const std::string& header : {"Content-Type: " + upload->contentType, std::string("Expect:")}) {
      raw->headers = curl_slist_append(raw->headers, header.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, raw->headers);
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // curl's default, kept whatever a build of it says: a request is one small
  // write right after the handshake, which Nagle would hold for an ACK.
  curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, raw);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, raw->errorText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, raw);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, raw);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options_.lowSpeedTimeSeconds);
  if (raw->certificates) {
    // The handler is the whole check (see the header).
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Transfer::OnSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, raw);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::OnBeforeRequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, raw);
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    curl_slist_free_all(raw->headers);
    t->source.Resolve(HttpResponse{std::string("the HTTP client could not start the request"), {}, 0});
    return pending;
  }
  raw->source.OnAbandoned([this, raw] { Abandon(*raw); });
  transfers_.emplace(raw, std::move(t));
  return pending;
}

void HttpClient::Pump() {
  assert(OnMainThread() && "HttpClient is for the main thread only");
  auto* multi = static_cast<CURLM*>(multi_);
  if (!multi || transfers_.empty()) return;
  pumping_ = true;
  int running = 0;
  pollFds_.clear();
  for (const auto& [fd, events] : sockets_) pollFds_.push_back(pollfd{fd, events, 0});
  if (!pollFds_.empty() && poll(pollFds_.data(), pollFds_.size(), 0) > 0) {
    for (const pollfd& p : pollFds_) {
      if (p.revents == 0) continue;
      int mask = 0;
      if (p.revents & (POLLIN | POLLHUP)) mask |= CURL_CSELECT_IN;
      if (p.revents & POLLOUT) mask |= CURL_CSELECT_OUT;
      if (p.revents & (POLLERR | POLLNVAL)) mask |= CURL_CSELECT_ERR;
      curl_multi_socket_action(multi, p.fd, mask, &running);
    }
  }
  if (timerDue_ && std::chrono::steady_clock::now() >= *timerDue_) {
    timerDue_.reset();
    curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    if (t) Finish(*t, static_cast<int>(msg->data.result));
  }
  pumping_ = false;
  for (Transfer* t : abandonedWhilePumping_) Remove(*t);
  abandonedWhilePumping_.clear();
}

void HttpClient::Finish(Transfer& t, int curlCode) {
  HttpResponse r;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  r.status = static_cast<int>(status);
  const auto code = static_cast<CURLcode>(curlCode);
  if (code != CURLE_OK) {
    if (t.refused) {
      r.error = kRefusedText;
    } else if (t.tooLong) {
      r.error = "the answer is longer than " + std::to_string(options_.maxBodyBytes) + " bytes";
    } else {
      r.error = t.errorText[0] != '\0' ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
    }
    r.status = 0;
  } else if (status < 200 || status >= 300) {
    r.error = !t.statusLine.empty() ? t.statusLine : "HTTP/1.1 " + std::to_string(status);
  }
  if (code == CURLE_OK) r.body = std::move(t.body);
  // Resolving wakes no task now (they resume in the task phase), so the
  // record can go right after.
  PendingSource<HttpResponse> source = std::move(t.source);
  Remove(t);
  source.Resolve(std::move(r));
}

void HttpClient::Abandon(Transfer& t) {
  // Called when the task waiting for it died: stop the exchange at once.
  if (pumping_) {
    abandonedWhilePumping_.push_back(&t);
    return;
  }
  Remove(t);
}

void HttpClient::Remove(Transfer& t) {
  auto it = transfers_.find(&t);
  if (it == transfers_.end()) return;
  std::unique_ptr<Transfer> owned = std::move(it->second);
  transfers_.erase(it);
  if (owned->easy) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), owned->easy);
    curl_easy_cleanup(owned->easy);
  }
  curl_slist_free_all(owned->headers);
}

int HttpClient::OnSocket(void* /*easy*/, int socket, int what, void* client, void* /*socketData*/) {
  auto* self = static_cast<HttpClient*>(client);
  switch (what) {
    case CURL_POLL_IN: self->sockets_[socket] = POLLIN; break;
    case CURL_POLL_OUT: self->sockets_[socket] = POLLOUT; break;
    case CURL_POLL_INOUT: self->sockets_[socket] = POLLIN | POLLOUT; break;
    case CURL_POLL_REMOVE: self->sockets_.erase(socket); break;
    default: break;
  }
  return 0;
}

int HttpClient::OnTimer(void* /*multi*/, long timeoutMs, void* client) {
  auto* self = static_cast<HttpClient*>(client);
  if (timeoutMs < 0) {
    self->timerDue_.reset();
  } else {
    self->timerDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  }
  return 0;
}

}  // namespace engine::net

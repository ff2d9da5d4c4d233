// `lunadrift-server secrets generate DIR`: what a deployment needs before
// its first release build, made here so nothing secret passes through a
// command line or a shell variable: DIR/secrets.env (a request secret for
// every signed endpoint, 50 random printable characters each, all
// different), DIR/server.key
// (RSA-2048, the key the game pins) and DIR/server.crt (self-signed, ten
// years; renewals keep the key) and DIR/password.key (the game's
// stored-value password, 50 random printable characters, unlike every
// request secret). The release build reads secrets.env, server.crt and
// password.key (LUNADRIFT_SECRETS_FILE, LUNADRIFT_TLS_CERT,
// LUNADRIFT_PASSWORD_KEY_FILE); the server reads the first three. Files that
// exist are never overwritten.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace server::ops {

// Prints what it made (paths and the key's SHA-256 fingerprint, never a
// secret) to `out`, a fault as one line to `err`: 0, or 1 on a fault
// (then nothing is left behind).
int GenerateSecrets(const std::filesystem::path& dir, const std::string& commonName, std::ostream& out,
                    std::ostream& err);

// SHA-256 of the certificate's public key as the game pins it (the DER
// RSAPublicKey), colon-separated upper-case hex pairs, as `lunadrift
// --check-online` prints the presented and the pinned key's; the same
// digits as `openssl x509 -in server.crt -noout -pubkey | openssl rsa -pubin
// -RSAPublicKey_out -outform DER | sha256sum`. "" when it does not read.
std::string CertificateKeyFingerprint(const std::string& pem);

}  // namespace server::ops

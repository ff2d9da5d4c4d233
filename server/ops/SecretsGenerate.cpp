/*
 * Makes the secrets, the key pair and the certificate of a new deployment and writes each into its
 * own file of one directory. Everything is first built in memory, so a failure of the random
 * source or of OpenSSL ends the run before the first file exists. Random strings come from one
 * generator, and a set of those already used keeps them different from one another. The files are
 * written last, through a helper that refuses existing names, and a failed write makes the caller
 * remove all four paths. The fingerprint is computed from the same certificate text that went to
 * disk.
 */
#include "server/ops/SecretsGenerate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "protocol/Endpoints.h"

namespace server::ops {
namespace {

// Printable ASCII without space, quotes, backslash, "$", "`" and ";", as the
// development secrets: a secret can sit in any config or shell line as is.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#%&()*+,./:<>?@^_{|}~=-";

bool RandomSecret(std::string& out) {
  out.clear();
  // Rejection sampling keeps every character equally likely.
  const unsigned limit = 256 - 256 % kAlphabet.size();
  // The alphabet has 86 characters, so limit is 256 - 84 = 172: bytes 0 to 171 map to each
  // character exactly twice, and 172 to 255 are dropped. About two thirds of the bytes pass, some
  // 43 of 64, so a secret often takes a second round.
  while (out.size() < 50) {
    unsigned char bytes[64];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    for (unsigned char b : bytes) {
      // The size is tested again for each byte because the buffer holds more than a secret needs;
      // the rest of a round is thrown away.
      if (b < limit && out.size() < 50) out.push_back(kAlphabet[b % kAlphabet.size()]);
    }
  }
  return true;
}

// Writes `text` to a new file of `mode`; false when it exists or fails.
bool WriteNew(const std::filesystem::path& path, const std::string& text, mode_t mode, std::string& error) {
  // O_EXCL makes the open fail with EEXIST when the name is taken. The mode is given at creation,
  // so the file never exists with wider rights, even for a moment; the umask can only narrow it.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    error = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  // write may take fewer bytes than it was given, so the loop goes on from `done` until the whole
  // text is out.
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      error = "cannot write " + path.string() + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // A full disk or an I/O fault may show only here, after each write succeeded, so both results
  // count as write errors.
  if (fsync(fd) != 0 || close(fd) != 0) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // The pointer leads into the BIO's own buffer, which is not zero-terminated and goes away with
  // the BIO; the text is copied by its length.
  return std::string(data, static_cast<std::size_t>(n));
}

std::string Hex(const unsigned char* digest, unsigned int n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    if (i) out += ':';
    // High half first: the byte 0xAF gives "AF". A SHA-256 digest of 32 bytes becomes 64 digits
    // and 31 colons, 95 characters.
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}

}  // namespace

std::string CertificateKeyFingerprint(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  if (!cert) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // This hashes only the key bits of the certificate, not its name, dates or signature, so a
  // certificate renewed with the same key has the same fingerprint.
  if (X509_pubkey_digest(cert.get(), EVP_sha256(), digest, &n) != 1) return {};
  return Hex(digest, n);
}

int GenerateSecrets(const std::filesystem::path& dir, const std::string& commonName, std::ostream& out,
                    std::ostream& err) {
  const auto secretsPath = dir / "secrets.env";
  const auto keyPath = dir / "server.key";
  const auto certPath = dir / "server.crt";
  const auto passwordPath = dir / "password.key";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      err << "lunadrift-server: cannot make " << dir.string() << ": " << ec.message() << "\n";
      return 1;
    }
    // Only a directory made here is narrowed to its owner; one that was there already keeps its
    // mode.
    chmod(dir.c_str(), 0700);
  }
  // All four names are checked before anything is generated, so a single leftover file stops the
  // run with the others untouched.
  for (const auto& p : {secretsPath, keyPath, certPath, passwordPath}) {
    if (std::filesystem::exists(p, ec)) {
      err << "lunadrift-server: " << p.string() << " exists already; nothing was changed (a new key or new secrets "
          << "would lock out every game built with the old ones)\n";
      return 1;
    }
  }

  // The secrets.
  std::ostringstream secrets;
  secrets << "# Request secrets of this deployment (lunadrift-server secrets generate): the release build\n"
          << "# (LUNADRIFT_SECRETS_FILE) and the server (secrets_file) read the same file. Keep it 0600.\n";
  std::set<std::string> seen;
  for (const protocol::EndpointInfo& info : protocol::AllEndpoints()) {
    if (!info.isSigned) continue;
    std::string s;
    // insert reports false in `second` for a secret that another endpoint already has, and a new
    // one is drawn.
    do {
      if (!RandomSecret(s)) {
        err << "lunadrift-server: no random bytes from OpenSSL\n";
        return 1;
      }
    } while (!seen.insert(s).second);
    secrets << info.file << "=" << s << "\n";
  }
  // The game's stored-value password, unlike every request secret.
  std::string password;
  // This has to follow the endpoint loop: `seen` must hold every request secret for the comparison
  // to mean anything.
  do {
    if (!RandomSecret(password)) {
      err << "lunadrift-server: no random bytes from OpenSSL\n";
      return 1;
    }
  } while (seen.count(password) > 0);

  // The key and its certificate.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  bool ok = key && cert;
  if (ok) {
    unsigned char serial[16];
    ok = RAND_bytes(serial, sizeof serial) == 1;
    // For example 0xF3 becomes 0x73. With the top bit clear the DER integer needs no extra zero
    // byte in front and stays within 16 bytes.
    serial[0] &= 0x7f;  // a positive serial number
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_bin2bn(serial, sizeof serial, nullptr), BN_free);
    ok = ok && bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())) != nullptr;
  }
  if (ok) {
    // X.509 versions count from zero, so 2 stands for version 3.
    X509_set_version(cert.get(), 2);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    // 3650 days are 315,360,000 seconds, counted from now; leap days make this slightly less than
    // ten calendar years.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    // The name belongs to the certificate and is not freed here. Using it as the issuer too makes
    // the certificate self-signed. The signature covers all the other fields, so X509_sign has to
    // be the last step.
    ok = X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1 &&
         X509_set_issuer_name(cert.get(), name) == 1 && X509_set_pubkey(cert.get(), key.get()) == 1 &&
         X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
  // No cipher is passed, so the key is written as plain PEM and the server can load it without a
  // passphrase.
  ok = ok && keyBio && certBio &&
       PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
       PEM_write_bio_X509(certBio.get(), cert.get()) == 1;
  if (!ok) {
    err << "lunadrift-server: OpenSSL could not make the key and certificate\n";
    return 1;
  }

  std::string error;
  const std::string certText = BioText(certBio.get());
  // The chain stops at the first failure, and `error` then describes that file. Only the
  // certificate is public and gets 0644.
  if (!WriteNew(secretsPath, secrets.str(), 0600, error) || !WriteNew(keyPath, BioText(keyBio.get()), 0600, error) ||
      !WriteNew(certPath, certText, 0644, error) || !WriteNew(passwordPath, password + "\n", 0600, error)) {
    // remove returns false for a file that was never reached, and with `ec` it does not throw, so
    // the loop need not know how far the writes came.
    for (const auto& p : {secretsPath, keyPath, certPath, passwordPath}) std::filesystem::remove(p, ec);
    err << "lunadrift-server: " << error << "\n";
    return 1;
  }
  // `seen` holds the request secrets alone, since the password was compared with it but not
  // inserted.
  out << "made " << secretsPath.string() << " (" << seen.size() << " request secrets, mode 0600)\n"
      << "made " << keyPath.string() << " (RSA-2048, mode 0600)\n"
      << "made " << certPath.string() << " (self-signed, CN=" << commonName << ", ten years)\n"
      << "made " << passwordPath.string() << " (the game's stored-value password, mode 0600; never change it once "
      << "players have saves)\n"
      << "key fingerprint (SHA-256): " << CertificateKeyFingerprint(certText) << "\n";
  return 0;
}

}  // namespace server::ops

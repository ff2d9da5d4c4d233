// Inputs for fuzzing the replay reader: a body wrapped as a well-formed file
// (so that it gets past the compressed frame's checksum into the parser), a
// valid file's body, and seeded mutations of both.
#pragma once

#include <zstd.h>

#include <random>
#include <string>
#include <string_view>

#include "protocol/Replay.h"

namespace testsupport {

// "LDRp", the format version, then `body` as one checksummed zstd frame.
inline std::string FramedReplayBody(std::string_view body) {
  std::string file = "LDRp";
  file.push_back(static_cast<char>(protocol::kReplayFormatVersion));
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 1);
  const std::size_t at = file.size();
  file.resize(at + ZSTD_compressBound(body.size()));
  const std::size_t n = ZSTD_compress2(c, file.data() + at, file.size() - at, body.data(), body.size());
  ZSTD_freeCCtx(c);
  file.resize(ZSTD_isError(n) ? at : at + n);
  return file;
}

// The body of a file WriteReplay made.
inline std::string ReplayBody(std::string_view file) {
  const std::string_view frame = file.substr(5);
  const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return {};
  std::string body(static_cast<std::size_t>(size), '\0');
  const std::size_t got = ZSTD_decompress(body.data(), body.size(), frame.data(), frame.size());
  if (ZSTD_isError(got)) return {};
  body.resize(got);
  return body;
}

inline void Mutate(std::string& s, std::mt19937_64& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits; ++k) {
    const std::size_t at = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 6) {
      case 0:
        if (!s.empty()) s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8)));
        break;
      case 1:
        if (!s.empty()) s[at] = static_cast<char>(rng() % 2 ? 0xff : rng() & 0xff);
        break;
      case 2:
        s.insert(at, 1, static_cast<char>(rng() & 0xff));
        break;
      case 3:
        if (!s.empty()) s.erase(at, 1 + rng() % 4);
        break;
      case 4:
        s.resize(at);
        break;
      default:
        // A run of 0x80 bytes: varints that never end, or huge ones.
        s.insert(at, 1 + rng() % 12, static_cast<char>(0x80 | (rng() & 0x7f)));
        break;
    }
  }
}

// One fuzz input from a valid file: noise, a mutated file, or a mutated body
// in a well-formed file.
inline std::string MutatedReplayInput(const std::string& validFile, std::mt19937_64& rng) {
  switch (rng() % 8) {
    case 0: {
      std::string noise(rng() % 64, '\0');
      for (char& c : noise) c = static_cast<char>(rng() & 0xff);
      if (rng() % 2) noise = validFile.substr(0, 5) + noise;
      return noise;
    }
    case 1:
    case 2: {
      std::string file = validFile;
      Mutate(file, rng);
      return file;
    }
    default: {
      std::string body = ReplayBody(validFile);
      Mutate(body, rng);
      return FramedReplayBody(body);
    }
  }
}

}  // namespace testsupport

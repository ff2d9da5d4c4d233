// lunadrift-soundgen OUTDIR: writes every game sound as OUTDIR/<name>.wav
// (16-bit, 44.1 kHz, mono). Run by the build; exits non-zero on failure.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/sounds/Recipes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "soundgen: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const sounds::Recipe& r : sounds::AllRecipes()) {
    const sounds::Buffer samples = r.make();
    const std::string path = (dir / (r.name + ".wav")).string();
    if (!sounds::WriteWav(path, samples)) {
      std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

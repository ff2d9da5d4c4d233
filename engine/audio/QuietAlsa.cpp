#include "engine/audio/QuietAlsa.h"

#include <dlfcn.h>

namespace engine {
namespace {

// snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsa() {
  // SDL loads libasound at run time (when it gets to its ALSA driver); the
  // same library, opened here first, gets the handler. It stays loaded:
  // ALSA keeps calling the handler for as long as the process lives.
  static const bool quieted = [] {
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return false;
    auto set = reinterpret_cast<SetAlsaErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
    return set != nullptr && set(&IgnoreAlsaError) == 0;
  }();
  (void)quieted;
}

}  // namespace engine

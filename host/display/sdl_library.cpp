#include "host/display/sdl_library.h"

#include <dlfcn.h>

namespace {

constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

}  // namespace

const SdlLibrary* LoadSdl(std::string& error) {
  static SdlLibrary library;
  static bool loaded = false;
  static std::string failure;
  if (!loaded && failure.empty()) {
    void* handle = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      failure = why ? why : kSdlSoname;
    } else {
      bool complete = true;
#define QUORVEL_SDL_LOOKUP(name)                                                              \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "SDL_" #name));       \
  if (!library.name && complete) {                                                            \
    complete = false;                                                                         \
    failure = std::string(kSdlSoname) + " has no SDL_" #name;                                 \
  }
      QUORVEL_SDL_FUNCTIONS(QUORVEL_SDL_LOOKUP)
#undef QUORVEL_SDL_LOOKUP
      loaded = complete;  // the handle stays open: the window's code runs in it to the end
    }
  }
  if (!loaded) error = failure;
  return loaded ? &library : nullptr;
}

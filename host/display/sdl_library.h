// SDL2, loaded from its shared library when a window is first opened: a run without a window
// (and --help) maps no SDL, display or audio library. Only the functions the host calls are
// looked up; they keep SDL's own names without the prefix (sdl->CreateWindow for SDL_CreateWindow).
#pragma once

#include <SDL.h>

#include <string>

#define QUORVEL_SDL_FUNCTIONS(X)                                                                        \
  X(Init) X(InitSubSystem) X(Quit) X(GetError) X(SetHint) X(GetCurrentVideoDriver) X(CreateWindow)     \
  X(DestroyWindow) X(ShowWindow) X(HideWindow) X(RaiseWindow) X(GetWindowSurface)                      \
  X(UpdateWindowSurface) X(CreateRGBSurfaceWithFormatFrom) X(FreeSurface) X(UpperBlit) X(FillRect)     \
  X(WaitEventTimeout) X(PollEvent) X(GetKeyFromScancode) X(OpenAudioDevice) X(CloseAudioDevice)        \
  X(PauseAudioDevice) X(GetQueuedAudioSize) X(QueueAudio)

struct SdlLibrary {
#define QUORVEL_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  QUORVEL_SDL_FUNCTIONS(QUORVEL_SDL_POINTER)
#undef QUORVEL_SDL_POINTER
};

// The library with every function found (loaded once, kept to the end of the process), or null
// with the reason when libSDL2 is missing or lacks one of them.
const SdlLibrary* LoadSdl(std::string& error);

#include "host/display/bmp_decoder.h"

#include "host/display/sdl_library.h"

#include <climits>
#include <cstring>

bool DecodeBmpWithSdl(std::span<const uint8_t> file, ToolboxRgbaImage& image, std::string& error) {
  // SDL's library is loaded on the first bitmap, so that qvl links no display or audio library.
  const SdlLibrary* sdl = LoadSdl(error);
  if (!sdl) return false;
  if (file.size() > size_t(INT_MAX)) {
    error = "too large";
    return false;
  }
  SDL_RWops* in = sdl->RWFromConstMem(file.data(), int(file.size()));
  SDL_Surface* loaded = in ? sdl->LoadBMP_RW(in, 1) : nullptr;
  if (!loaded) {
    error = sdl->GetError();
    return false;
  }
  SDL_Surface* rgba = sdl->ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  sdl->FreeSurface(loaded);
  if (!rgba) {
    error = sdl->GetError();
    return false;
  }
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&image.rgba[size_t(y) * size_t(rgba->w) * 4],
                static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch), size_t(rgba->w) * 4);
  sdl->FreeSurface(rgba);
  return true;
}

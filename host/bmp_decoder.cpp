#include "host/bmp_decoder.h"

#include <SDL.h>

#include <climits>
#include <cstring>

bool DecodeBmpWithSdl(std::span<const uint8_t> file, ToolboxRgbaImage& image, std::string& error) {
  if (file.size() > size_t(INT_MAX)) {
    error = "too large";
    return false;
  }
  SDL_RWops* in = SDL_RWFromConstMem(file.data(), int(file.size()));
  SDL_Surface* loaded = in ? SDL_LoadBMP_RW(in, 1) : nullptr;
  if (!loaded) {
    error = SDL_GetError();
    return false;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    error = SDL_GetError();
    return false;
  }
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&image.rgba[size_t(y) * size_t(rgba->w) * 4],
                static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch), size_t(rgba->w) * 4);
  SDL_FreeSurface(rgba);
  return true;
}

#include "host/toolbox_services.h"

#include <vector>

#include "host/bmp_decoder.h"
#include "host/png_writer.h"

ToolboxHost HostToolboxServices() {
  ToolboxHost host;
  host.writeIndexedPng = [](const std::string& file, int width, int height, const uint8_t* pixels,
                            const ToolboxColour* palette, int paletteSize, std::string& error) {
    std::vector<PngColour> colours;
    for (int i = 0; i < paletteSize; ++i) colours.push_back({palette[i].r, palette[i].g, palette[i].b});
    return WriteIndexedPng(file, width, height, pixels, colours.data(), paletteSize, error);
  };
  host.decodeBmp = DecodeBmpWithSdl;
  return host;
}

// The qvl program: the toolbox's commands with the host's PNG writer.
#include <string_view>
#include <vector>

#include "host/png_writer.h"
#include "toolbox/qvl.h"

int main(int argc, char** argv) {
  ToolboxHost host;
  host.writeIndexedPng = [](const std::string& file, int width, int height, const uint8_t* pixels,
                            const ToolboxColour* palette, int paletteSize, std::string& error) {
    std::vector<PngColour> colours;
    for (int i = 0; i < paletteSize; ++i) colours.push_back({palette[i].r, palette[i].g, palette[i].b});
    return WriteIndexedPng(file, width, height, pixels, colours.data(), paletteSize, error);
  };
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return RunQvl(args, host, stdout, stderr);
}

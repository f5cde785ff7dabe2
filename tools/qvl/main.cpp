// The qvl program: the toolbox's commands with the host's PNG writer, its way of running another
// program, and the converter found beside qvl itself.
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/processes/child_process.h"
#include "host/png/png_writer.h"
#include "toolbox/commands/dispatcher.h"

namespace {

// quorvel in the folder that holds this program.
std::string ConverterBesideThisProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (self.parent_path() / "quorvel").string();
}

}  // namespace

int main(int argc, char** argv) {
  ToolboxHost host;
  host.encodeIndexedPng = [](int width, int height, const uint8_t* pixels, const Rgb* palette,
                             int paletteSize, std::vector<uint8_t>& png, std::string& error) {
    return EncodeIndexedPng(width, height, pixels, palette, paletteSize, png, error);
  };
  host.runProgram = RunChildProcess;
  host.converterPath = ConverterBesideThisProgram();
  host.errIsTerminal = isatty(STDERR_FILENO) == 1;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return RunQvl(args, host, stdout, stderr);
}

// The qvl program: the toolbox's commands with the host's services.
#include <string_view>
#include <vector>

#include "host/toolbox_services.h"
#include "toolbox/qvl.h"

int main(int argc, char** argv) {
  const ToolboxHost host = HostToolboxServices();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return RunQvl(args, host, stdout, stderr);
}

// The quorvel program: options, the machine, the host screen, then the converter.
#include <cstdio>

int main() {
  std::fprintf(stderr, "quorvel: not yet wired\n");
  return 1;
}

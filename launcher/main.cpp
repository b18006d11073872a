// The program's entry, the same on every platform: the launcher on the backend the program is
// linked with. Its arguments are ignored.
#include <cstdio>

#include "launcher/Veltrix.h"

int main() {
  std::string Error;
  std::unique_ptr<vcl::TBackend> Backend = vcl::CreateBackend(Error);
  if (!Backend) {
    std::fprintf(stderr, "veltrix: %s\n", Error.c_str());
    return 1;
  }
  return launcher::RunLauncher(*Backend, vcl::EmbeddedResources());
}

// The Linux program: the launcher on the X11 backend. Its arguments are ignored.
#include <cstdio>

#include "launcher/Veltrix.h"
#include "vcl/backend/x11/X11Backend.h"

int main() {
  std::string Error;
  std::unique_ptr<vcl::TX11Backend> Backend = vcl::TX11Backend::Connect(Error);
  if (!Backend) {
    std::fprintf(stderr, "veltrix: %s\n", Error.c_str());
    return 1;
  }
  return launcher::RunLauncher(*Backend, vcl::EmbeddedResources());
}

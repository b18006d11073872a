// The program's entry, the same on every platform: the launcher on the backend the program is
// linked with, and the layout beside it or its own. Its arguments are ignored.
#include <cstdio>

#include "launcher/Veltrix.h"

int main() {
  std::string Error;
  std::unique_ptr<vcl::TBackend> Backend = vcl::CreateBackend(Error);
  if (!Backend) {
    // fputs, not fprintf: the formatting printf would add to Veltrix.exe is not needed here.
    std::fputs(("veltrix: " + Error + "\n").c_str(), stderr);
    return 1;
  }
  return launcher::RunFromDisc(*Backend);
}

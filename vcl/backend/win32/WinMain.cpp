// The Windows program's entry: the launcher on the Win32 backend. The command line is ignored.
#include "launcher/Veltrix.h"
#include "vcl/Resources.h"
#include "vcl/backend/win32/Win32Backend.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  vcl::TWin32Backend Backend;
  return launcher::RunLauncher(Backend, vcl::EmbeddedResources());
}

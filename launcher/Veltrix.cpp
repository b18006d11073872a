#include "launcher/Veltrix.h"

#include "launcher/Main.h"
#include "vcl/Application.h"

namespace launcher {

int RunLauncher(vcl::TBackend& Backend, const vcl::TResourceSource& Resources) {
  // One launcher per disc: the user who starts it again while AutoPlay's is open means that one.
  // Without its folder a launcher cannot tell its disc, and opens its own window.
  const std::string Folder = Backend.LauncherFolder();
  if (!Folder.empty() && Backend.HandOverToRunning(Folder)) return 0;
  vcl::TApplication App(Backend, Resources);
  using vcl::Application;
  try {
    Application->Title = "Veltrix";
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const vcl::EWindowSystemError& E) {
    // Without its window the launcher has not run: say so, and fail.
    Application->ShowException(E);
    return 1;
  } catch (const std::exception& E) {
    // The class library's own exceptions and any standard one alike get the error box.
    Application->ShowException(E);
  }
  return 0;
}

}  // namespace launcher

#include "launcher/Veltrix.h"

#include <cerrno>

#include "launcher/Main.h"
#include "vcl/Application.h"
#include "vcl/LayoutPack.h"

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
    // A layout without an icon of its own gets the launcher's.
    if (Form1->Icon.Empty() && &Resources != &vcl::EmbeddedResources())
      if (const vcl::TBytes Own = vcl::EmbeddedResources().Find("veltrix.ico"); Own.data())
        Form1->Icon.LoadFromLastingBytes(Own);
    Application->Run();
  } catch (const vcl::EWindowSystemError& E) {
    // Without its window the launcher has not run: say so, and fail.
    Application->ShowException(E);
    return 1;
  } catch (const vcl::EReadError& E) {
    // Nor without its layout and pictures, which a damaged disc may not give whole.
    Application->ShowException(E);
    return 1;
  } catch (const std::exception& E) {
    // The class library's own exceptions and any standard one alike get the error box.
    Application->ShowException(E);
  }
  return 0;
}

int RunFromDisc(vcl::TBackend& Backend) {
  std::unique_ptr<vcl::TLayoutPack> Pack;
  try {
    std::string Path = Backend.LauncherFolder();
    if (!Path.empty()) {
      if (Path.back() != Backend.PathDelimiter()) Path += Backend.PathDelimiter();
      Path += vcl::kLayoutPackName;
      std::FILE* In = Backend.OpenFile(Path);
      Pack = vcl::ReadLayoutPack(In, In ? 0 : errno, Path);
    }
  } catch (const vcl::EReadError& E) {
    vcl::TApplication App(Backend, vcl::EmbeddedResources());
    App.Title = "Veltrix";
    App.ShowException(E);
    return 1;
  }
  return RunLauncher(
      Backend, Pack ? static_cast<const vcl::TResourceSource&>(*Pack) : vcl::EmbeddedResources());
}

}  // namespace launcher

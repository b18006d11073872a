// veltrix-preview [--layout DIR] OUT.bmp [--hover BUTTON [--hint]] [--press BUTTON] [--scale S]
// Renders the launcher's window with no display into a 24-bit BMP file: the first frame, or with
// the pointer resting on a button (and its hint after the hint pause), or with the left button
// held down on it; at a screen's scale S (1.5: a screen of 144 dpi), 1 unless told. With
// --layout, the window of an author's folder DIR (DIR/Main.dfm and its pictures) as its disc
// will show it; without, the launcher's own.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LayoutFiles.h"
#include "backends/headless/HeadlessBackend.h"
#include "launcher/Main.h"
#include "vcl/Application.h"
#include "vcl/Bmp.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: veltrix-preview [--layout DIR] OUT.bmp [--hover BUTTON [--hint]] "
               "[--press BUTTON] [--scale S]\n");
  return 2;
}

// A scale as the screen's dots per inch (S * 96, rounded), or 0 when Text is no scale from
// 0.25 to 10.
int DpiOfScale(const char* Text) {
  char* End = nullptr;
  const double Scale = std::strtod(Text, &End);
  if (End == Text || *End != '\0' || !(Scale >= 0.25 && Scale <= 10)) return 0;
  return static_cast<int>(std::lround(Scale * vcl::kDesignDpi));
}

}  // namespace

int main(int argc, char** argv) {
  std::string Layout;
  int First = 1;
  if (argc > 3 && !std::strcmp(argv[1], "--layout")) {
    Layout = argv[2];
    First = 3;
  }
  if (argc <= First) return Usage();
  const char* Out = argv[First];
  std::string Hover, Press;
  bool Hint = false;
  int Dpi = vcl::kDesignDpi;
  for (int I = First + 1; I < argc; ++I) {
    if (!std::strcmp(argv[I], "--hover") && I + 1 < argc)
      Hover = argv[++I];
    else if (!std::strcmp(argv[I], "--press") && I + 1 < argc)
      Press = argv[++I];
    else if (!std::strcmp(argv[I], "--hint"))
      Hint = true;
    else if (!std::strcmp(argv[I], "--scale") && I + 1 < argc) {
      Dpi = DpiOfScale(argv[++I]);
      if (!Dpi) {
        std::fprintf(stderr, "veltrix-preview: --scale takes a number from 0.25 to 10, not '%s'\n",
                     argv[I]);
        return 2;
      }
    } else
      return Usage();
  }
  if (Hint && Hover.empty() && Press.empty()) {
    std::fprintf(stderr, "veltrix-preview: --hint needs --hover BUTTON\n");
    return 2;
  }

  vcl::THeadlessBackend Backend;
  Backend.Dpi = Dpi;
  std::unique_ptr<TLayoutFiles> Files;
  if (!Layout.empty())
    Files = std::make_unique<TLayoutFiles>(std::filesystem::path(Layout) / TForm1::kLayoutResource,
                                           TForm1::kLayoutResource);
  vcl::TApplication App(Backend, Files ? *Files : vcl::EmbeddedResources());
  try {
    App.Title = "Veltrix";
    App.CreateForm(Form1);
    Form1->Show();
    const std::string Target = Press.empty() ? Hover : Press;
    if (!Target.empty()) {
      auto* Button = dynamic_cast<TBmpBtn*>(Form1->FindComponent(Target));
      if (!Button) {
        std::fprintf(stderr, "veltrix-preview: no button named '%s'\n", Target.c_str());
        return 2;
      }
      const vcl::TRect Place = Button->DeviceBounds();
      const vcl::TPoint Centre{(Place.Left + Place.Right) / 2, (Place.Top + Place.Bottom) / 2};
      Backend.PostPointerMove(Centre);
      App.ProcessMessages();
      if (!Press.empty()) {
        Backend.PostButtonDown(vcl::mbLeft, Centre, vcl::TShiftState() << vcl::ssLeft);
        App.ProcessMessages();
      }
      if (Hint) {
        Backend.Advance(App.HintPause);
        App.ProcessMessages();
      }
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "veltrix-preview: %s\n", E.what());
    return 1;
  }

  vcl::TFramebuffer Image = Backend.Screen;
  if (Backend.HintVisible) {
    // The hint's popup over the window, where the screen would show it.
    const vcl::TRect Box = Backend.HintBox.Offset(-Backend.Origin.X, -Backend.Origin.Y);
    const vcl::TRect Shown = Box.Intersect(Image.Bounds());
    for (int Y = Shown.Top; Y < Shown.Bottom; ++Y)
      std::memcpy(Image.At(Shown.Left, Y),
                  Backend.HintScreen.At(Shown.Left - Box.Left, Y - Box.Top),
                  static_cast<std::size_t>(Shown.Width()) * vcl::TFramebuffer::PixelBytes);
  }
  const auto Bytes = vcl::EncodeBmp(Image.Width, Image.Height, Image.Data(), Image.Stride,
                                    vcl::TFramebuffer::PixelBytes);
  std::ofstream File(Out, std::ios::binary);
  File.write(reinterpret_cast<const char*>(Bytes.data()),
             static_cast<std::streamsize>(Bytes.size()));
  if (!File) {
    std::fprintf(stderr, "veltrix-preview: cannot write %s\n", Out);
    return 1;
  }
  return 0;
}

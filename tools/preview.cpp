// veltrix-preview OUT.bmp [--hover BmpBtnN [--hint]] [--press BmpBtnN]
// Renders the launcher's window with no display into a 24-bit BMP file: the first frame, or with
// the pointer resting on a button (and its hint after the hint pause), or with the left button
// held down on it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "launcher/Main.h"
#include "tools/HintRenderer.h"
#include "vcl/Application.h"
#include "vcl/Bmp.h"
#include "vcl/backend/headless/HeadlessBackend.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: veltrix-preview OUT.bmp [--hover BmpBtnN [--hint]] [--press BmpBtnN]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const char* Out = argv[1];
  std::string Hover, Press;
  bool Hint = false;
  for (int I = 2; I < argc; ++I) {
    if (!std::strcmp(argv[I], "--hover") && I + 1 < argc)
      Hover = argv[++I];
    else if (!std::strcmp(argv[I], "--press") && I + 1 < argc)
      Press = argv[++I];
    else if (!std::strcmp(argv[I], "--hint"))
      Hint = true;
    else
      return Usage();
  }
  if (Hint && Hover.empty() && Press.empty()) {
    std::fprintf(stderr, "veltrix-preview: --hint needs --hover BmpBtnN\n");
    return 2;
  }

  vcl::THeadlessBackend Backend;
  vcl::TApplication App(Backend, vcl::EmbeddedResources());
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
      const vcl::TPoint Centre{Button->Left() + Button->Width() / 2,
                               Button->Top() + Button->Height() / 2};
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
    const vcl::TPoint Origin = Backend.ClientOrigin();
    vcl::DrawHint(Image, Backend.HintText,
                  {Backend.HintPos.X - Origin.X, Backend.HintPos.Y - Origin.Y});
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

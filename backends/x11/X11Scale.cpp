// The screen's scale from its resources.
#include "backends/x11/X11Scale.h"

#include <X11/Xresource.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vcl {

std::optional<int> DpiOfResource(const char* Value) {
  if (!Value) return std::nullopt;
  char* End = nullptr;
  const double Dpi = std::strtod(Value, &End);
  while (End != Value && std::isspace(static_cast<unsigned char>(*End))) ++End;
  if (End == Value || *End != '\0' || !(Dpi >= 24 && Dpi <= 960)) return std::nullopt;
  return static_cast<int>(std::lround(Dpi));
}

TScale ScaleOfDisplay(Display* Dpy) {
  TScale Scale;
  const char* Resources = XResourceManagerString(Dpy);
  if (!Resources) return Scale;
  XrmInitialize();
  XrmDatabase Database = XrmGetStringDatabase(Resources);
  char* Type = nullptr;
  XrmValue Value{};
  if (Database && XrmGetResource(Database, "Xft.dpi", "Xft.Dpi", &Type, &Value) && Value.addr) {
    const std::string Text(Value.addr,
                           Value.size && !Value.addr[Value.size - 1] ? Value.size - 1 : Value.size);
    if (const auto Dpi = DpiOfResource(Text.c_str()))
      Scale = ScaleForDpi(*Dpi);
    else
      std::fprintf(stderr, "veltrix: Xft.dpi '%s' is no number of dots per inch; using 96\n",
                   Text.c_str());
  }
  if (Database) XrmDestroyDatabase(Database);
  return Scale;
}

}  // namespace vcl

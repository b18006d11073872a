// The screen's scale from its resources.
#include "backends/x11/X11Scale.h"

#include <X11/Xresource.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vcl {

std::optional<int> DpiOfResource(const char* Value) {
  if (!Value) return std::nullopt;
  char* End = nullptr;
  const double Dpi = std::strtod(Value, &End);
  while (End != Value && std::isspace(static_cast<unsigned char>(*End))) ++End;
  if (End == Value || *End != '\0' || !(Dpi >= 24 && Dpi <= 960)) return std::nullopt;
  return static_cast<int>(Dpi + 0.5);  // rounded: it is positive
}

namespace {

std::string_view Trimmed(std::string_view Text) {
  const auto Blank = [](char C) { return C == ' ' || C == '\t'; };
  while (!Text.empty() && Blank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && Blank(Text.back())) Text.remove_suffix(1);
  return Text;
}

// What the resource manager's own reading would find, where the lines say it plainly.
enum class TPlainly : std::uint8_t { Found, Absent, Unsure };

TPlainly FindPlainly(std::string_view Resources, std::string& Value) {
  TPlainly Result = TPlainly::Absent;
  while (!Resources.empty()) {
    const std::size_t End = std::min(Resources.find('\n'), Resources.size());
    const std::string_view Line = Resources.substr(0, End);
    Resources.remove_prefix(std::min(End + 1, Resources.size()));
    const std::string_view Entry = Trimmed(Line);
    if (Entry.empty() || Entry.front() == '!') continue;
    if (Entry.back() == '\\') return TPlainly::Unsure;  // continued on the next line
    const std::size_t Colon = Entry.find(':');
    if (Colon == std::string_view::npos) continue;
    const std::string_view Name = Trimmed(Entry.substr(0, Colon));
    if (Name == "Xft.dpi") {
      Value = Trimmed(Entry.substr(Colon + 1));
      if (Value.find('\\') != std::string::npos) return TPlainly::Unsure;  // escapes
      Result = TPlainly::Found;                                            // the last one holds
    } else if (Name.find_first_of("*?") != std::string_view::npos || Name == "Xft.Dpi") {
      // A pattern, or the class's name, may match too, and which wins is the manager's rule.
      return TPlainly::Unsure;
    }
  }
  return Result;
}

}  // namespace

std::optional<std::string> XftDpiResource(const char* Resources) {
  if (!Resources) return std::nullopt;
  std::string Value;
  switch (FindPlainly(Resources, Value)) {
    case TPlainly::Found:
      return Value;
    case TPlainly::Absent:
      return std::nullopt;
    case TPlainly::Unsure:
      break;
  }
  XrmInitialize();
  XrmDatabase Database = XrmGetStringDatabase(Resources);
  char* Type = nullptr;
  XrmValue Found{};
  std::optional<std::string> Text;
  if (Database && XrmGetResource(Database, "Xft.dpi", "Xft.Dpi", &Type, &Found) && Found.addr)
    Text.emplace(Found.addr,
                 Found.size && !Found.addr[Found.size - 1] ? Found.size - 1 : Found.size);
  if (Database) XrmDestroyDatabase(Database);
  return Text;
}

TScale ScaleOfDisplay(Display* Dpy) {
  TScale Scale;
  // Read plainly where it can be: the resource manager's parser would set up Xlib's locale first,
  // reading its files, before the first frame.
  const std::optional<std::string> Text = XftDpiResource(XResourceManagerString(Dpy));
  if (!Text) return Scale;
  if (const auto Dpi = DpiOfResource(Text->c_str()))
    Scale = ScaleForDpi(*Dpi);
  else
    std::fprintf(stderr, "veltrix: Xft.dpi '%s' is no number of dots per inch; using 96\n",
                 Text->c_str());
  return Scale;
}

}  // namespace vcl

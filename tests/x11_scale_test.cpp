// The X11 backend's reading of the screen's scale, which needs no display.
#include <gtest/gtest.h>

#include <string>

// After the test framework, whose names Xlib's macros (None) would take.
#include "backends/x11/X11Scale.h"
// clang-format off
#include <X11/Xresource.h>
// clang-format on

using namespace vcl;

TEST(DpiOfResource, TakesNumbersOfDotsPerInchAndRefusesTheRest) {
  struct TCase {
    const char* Value;
    std::optional<int> Dpi;
  };
  const TCase Cases[] = {
      {"192", 192},          {"144.0", 144},           {"120.4", 120},
      {" 96 ", 96},          {nullptr, std::nullopt},  {"", std::nullopt},
      {"abc", std::nullopt}, {"192dpi", std::nullopt}, {"0", std::nullopt},
      {"-96", std::nullopt}, {"1e9", std::nullopt},    {"nan", std::nullopt},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(DpiOfResource(C.Value), C.Dpi) << (C.Value ? C.Value : "(none)");
}

namespace {

// What the resource manager itself finds, to hold the plain reading to.
std::optional<int> DpiByTheManager(const char* Resources) {
  XrmInitialize();
  XrmDatabase Database = XrmGetStringDatabase(Resources);
  char* Type = nullptr;
  XrmValue Value{};
  std::optional<int> Dpi;
  if (Database && XrmGetResource(Database, "Xft.dpi", "Xft.Dpi", &Type, &Value) && Value.addr)
    Dpi = DpiOfResource(std::string(Value.addr, Value.size ? Value.size - 1 : 0).c_str());
  if (Database) XrmDestroyDatabase(Database);
  return Dpi;
}

}  // namespace

TEST(XftDpiResource, FindsWhatTheResourceManagerFinds) {
  const struct {
    const char* Resources;
    std::optional<int> Dpi;
  } Cases[] = {
      {"Xft.dpi:\t144\n", 144},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 120},
      {"  Xft.dpi :  192  \n", 192},
      {"Xft.dpi:\t96\nXft.dpi:\t168\n", 168},  // the last holds
      {"! Xft.dpi: 200\nXft.dpi: 144", 144},   // a comment, and no newline at the end
      {"Xft.antialias:\t1\n", std::nullopt},
      {"", std::nullopt},
      {"*dpi:\t120\n", 120},  // patterns, the class's name, escapes and continued lines go to the
      {"Xft*dpi:\t144\nXft.dpi:\t96\n", 96},  // manager
      {"*.dpi:\t192\n", 192},
      {"?.dpi:\t120\n", 120},
      {"Xft.Dpi:\t144\n", 144},
      {"Xft.dpi:\t1\\\n44\n", 144},
      {"Xft.dpi:\t\\0614\\064\n", 144},
  };
  for (const auto& C : Cases) {
    const std::optional<std::string> Found = XftDpiResource(C.Resources);
    EXPECT_EQ(Found ? DpiOfResource(Found->c_str()) : std::nullopt, C.Dpi) << C.Resources;
    EXPECT_EQ(DpiByTheManager(C.Resources), C.Dpi) << C.Resources;
  }
  EXPECT_EQ(XftDpiResource(nullptr), std::nullopt);
}

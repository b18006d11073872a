// layout-check LAYOUT: reads the launcher window's layout from the file LAYOUT, and the pictures
// it names relative to that file's folder, as the launcher would; it also checks that each
// picture has the size of its control. On the first fault it prints "file:line: message" and
// fails; the build runs it before embedding the layout.
#include <cstdio>
#include <filesystem>
#include <string>

#include "LayoutFiles.h"
#include "backends/headless/HeadlessBackend.h"
#include "launcher/Main.h"
#include "vcl/Application.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layout-check LAYOUT\n");
    return 2;
  }
  vcl::THeadlessBackend Backend;
  const TLayoutFiles Resources(argv[1], TForm1::kLayoutResource);
  vcl::TApplication App(Backend, Resources, /*CheckLayouts=*/true);
  try {
    App.CreateForm(Form1);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
  return 0;
}

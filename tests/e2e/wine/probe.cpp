// Reports what the tests cannot see from X: the system colours the launcher paints with, and the
// launcher window's frame and styles as this Windows sees them.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void PrintColor(const char* Name, int Index) {
  const COLORREF C = GetSysColor(Index);
  std::printf("%s %d %d %d\n", Name, GetRValue(C), GetGValue(C), GetBValue(C));
}

int PrintWindow() {
  const HWND Window = FindWindowA("VeltrixWindow", nullptr);
  if (!Window) {
    std::printf("no window\n");
    return 1;
  }
  RECT Outer, Client, Work;
  GetWindowRect(Window, &Outer);
  GetClientRect(Window, &Client);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &Work, 0);
  const LONG Style = GetWindowLongA(Window, GWL_STYLE);
  std::printf("client %ld %ld\n", Client.right, Client.bottom);
  std::printf("outer %ld %ld %ld %ld\n", Outer.left, Outer.top, Outer.right, Outer.bottom);
  std::printf("work %ld %ld %ld %ld\n", Work.left, Work.top, Work.right, Work.bottom);
  std::printf("caption %d sysmenu %d thickframe %d minimizebox %d maximizebox %d\n",
              (Style & WS_CAPTION) == WS_CAPTION, (Style & WS_SYSMENU) != 0,
              (Style & WS_THICKFRAME) != 0, (Style & WS_MINIMIZEBOX) != 0,
              (Style & WS_MAXIMIZEBOX) != 0);
  std::printf("dblclks %d\n", (GetClassLongA(Window, GCL_STYLE) & CS_DBLCLKS) != 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "colors") == 0) {
    PrintColor("btnface", COLOR_BTNFACE);
    PrintColor("infobk", COLOR_INFOBK);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "window") == 0) return PrintWindow();
  std::fprintf(stderr, "usage: probe colors|window\n");
  return 2;
}

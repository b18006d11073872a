// Stands in for a disc's installer: appends one line to started.log next to itself, with the
// folder it was started in and then each of its arguments, separated by tabs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char Path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, Path, MAX_PATH);
  std::string Log = Path;
  Log.resize(Log.find_last_of('\\') + 1);
  Log += "started.log";

  char Folder[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, Folder);
  std::string Line = Folder;
  for (int I = 1; I < __argc; ++I) Line += std::string("\t") + __argv[I];

  if (FILE* F = std::fopen(Log.c_str(), "a")) {
    std::fprintf(F, "%s\n", Line.c_str());
    std::fclose(F);
  }
  return 0;
}

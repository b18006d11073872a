// A sample installer for the disc `make disc` builds when the author gives no payload of their
// own: it says which program it stands for, where it lies and which folder it runs in. When
// VELTRIX_STUB_LOG names a file, it first appends one line there: its file name, its working
// folder and its arguments, separated by tabs. Plain C strings keep it small.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char Program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, Program, MAX_PATH);
  const char* Slash = std::strrchr(Program, '\\');
  const char* Name = Slash ? Slash + 1 : Program;
  char Folder[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, Folder);

  const char* Log = std::getenv("VELTRIX_STUB_LOG");
  if (Log && *Log) {
    if (FILE* F = std::fopen(Log, "a")) {
      std::fprintf(F, "%s\t%s", Name, Folder);
      for (int I = 1; I < __argc; ++I) std::fprintf(F, "\t%s", __argv[I]);
      std::fprintf(F, "\n");
      std::fclose(F);
    }
  }

  char Text[3 * MAX_PATH + 64];
  std::snprintf(Text, sizeof Text, "Sample installer %s\n\nProgram: %s\nWorking folder: %s", Name,
                Program, Folder);
  MessageBoxA(nullptr, Text, Name, MB_OK | MB_ICONINFORMATION);
  return 0;
}

// Stands in for a disc's installer: appends one line to started.log next to itself, with the
// folder it was started in and then each of its arguments, separated by tabs, in UTF-8. Wide
// calls throughout, so that a folder of any name and length is told as it is.
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& Text) {
  std::string Out(WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, Out.data(), static_cast<int>(Out.size()),
                      nullptr, nullptr);
  Out.pop_back();  // the terminator
  return Out;
}

std::wstring ModulePath() {
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length < Path.size()) return Path.substr(0, Length);
    Path.resize(Path.size() * 2);
  }
}

std::wstring CurrentFolder() {
  std::wstring Folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  Folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(Folder.size()), Folder.data()));
  return Folder;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::wstring Log = ModulePath();
  Log.resize(Log.find_last_of(L'\\') + 1);
  Log += L"started.log";

  std::wstring Line = CurrentFolder();
  int Count = 0;
  if (LPWSTR* Words = CommandLineToArgvW(GetCommandLineW(), &Count)) {
    for (int I = 1; I < Count; ++I) Line += std::wstring(L"\t") + Words[I];
    LocalFree(Words);
  }

  if (FILE* F = _wfopen(Log.c_str(), L"ab")) {
    std::fprintf(F, "%s\n", Utf8(Line).c_str());
    std::fclose(F);
  }
  return 0;
}

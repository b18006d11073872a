// Starting programs and the launcher's folder.
// clang-format off
#include "backends/win32/Win32Programs.h"

#include <objbase.h>
// clang-format on

#include "backends/win32/Win32Text.h"

namespace vcl {

TWin32Programs::~TWin32Programs() {
  if (ComStarted) CoUninitialize();
  if (Shell32) FreeLibrary(Shell32);
  if (Ole32) FreeLibrary(Ole32);
}

// Only starting a program needs the shell and COM, so they are loaded then, not before the first
// frame. ShellExecuteEx may hand the start to a shell extension, which wants COM on this thread.
bool TWin32Programs::LoadShell() {
  if (ShellExecuteEx) return true;
  if (!Ole32) Ole32 = LoadLibraryW(L"ole32.dll");
  if (!Shell32) Shell32 = LoadLibraryW(L"shell32.dll");
  if (!Ole32 || !Shell32) return false;
  const auto CoInitializeEx = reinterpret_cast<HRESULT(WINAPI*)(void*, DWORD)>(
      reinterpret_cast<void*>(GetProcAddress(Ole32, "CoInitializeEx")));
  CoUninitialize = reinterpret_cast<void(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(Ole32, "CoUninitialize")));
  if (CoInitializeEx && CoUninitialize)
    ComStarted =
        SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  ShellExecuteEx = reinterpret_cast<BOOL(WINAPI*)(SHELLEXECUTEINFOW*)>(
      reinterpret_cast<void*>(GetProcAddress(Shell32, "ShellExecuteExW")));
  return ShellExecuteEx != nullptr;
}

// ShellExecuteEx tells the user itself why a program cannot start, in the system's own box;
// when the user declines an elevation prompt (ERROR_CANCELLED) it says nothing, and neither does
// the launcher. So nothing is left for the core to show.
std::optional<TStartFailure> TWin32Programs::Start(const TStartRequest& Request, HWND Owner) {
  // Without the launcher's own folder a relative program would be looked for in the current one.
  if (Request.Folder.empty())
    return TStartFailure{Request.Program, "cannot find the launcher's own folder"};
  std::wstring File = Widen(Request.Program);
  if (Request.FileBrowser) {
    wchar_t Windows[MAX_PATH] = L"";
    GetWindowsDirectoryW(Windows, MAX_PATH);
    File = std::wstring(Windows) + L"\\explorer.exe";
  }
  // "D:" alone would mean the drive's current folder, not its root, where the launcher is.
  std::wstring Folder = Widen(Request.Folder);
  if (Folder.size() == 2 && Folder[1] == L':') Folder += L'\\';
  const std::wstring Parameters = Widen(Request.Parameters);

  SHELLEXECUTEINFOW Info{};
  Info.cbSize = sizeof Info;
  Info.hwnd = Owner;                                   // owns the system's error box
  Info.lpVerb = Request.Document ? L"open" : nullptr;  // a document: its own program for it
  Info.lpFile = File.c_str();
  Info.lpParameters = Parameters.empty() ? nullptr : Parameters.c_str();
  Info.lpDirectory = Folder.empty() ? nullptr : Folder.c_str();
  Info.nShow = SW_SHOWNORMAL;
  if (!LoadShell()) return TStartFailure{Request.Program, "the system's shell cannot be loaded"};
  ShellExecuteEx(&Info);
  return std::nullopt;
}

std::string TWin32Programs::LauncherFolder() {
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length == 0) return {};  // not known: nothing will start
    if (Length < Path.size()) {
      Path.resize(Length);
      break;
    }
    Path.resize(Path.size() * 2);  // truncated: try again with more room
  }
  const std::size_t Slash = Path.find_last_of(L"\\/");
  return Slash == std::wstring::npos ? std::string() : Narrow(Path.substr(0, Slash));
}

}  // namespace vcl

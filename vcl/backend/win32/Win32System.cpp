// The system services: message boxes, starting programs, the launcher's folder, colours, time.
// clang-format off
#include "vcl/backend/win32/Win32Backend.h"

#include <objbase.h>
#include <shellapi.h>
// clang-format on

namespace vcl {

std::unique_ptr<TBackend> CreateBackend(std::string&) { return std::make_unique<TWin32Backend>(); }

TWin32Backend::TWin32Backend() : Instance(GetModuleHandleA(nullptr)) {
  // ShellExecuteEx may hand the start to a shell extension, which wants COM on this thread.
  ComStarted =
      SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

TWin32Backend::~TWin32Backend() {
  SetAccessibleTree(nullptr);  // while COM still runs
  if (Hint) DestroyWindow(Hint);
  if (Window) DestroyWindow(Window);
  if (HintFont) DeleteObject(HintFont);
  if (ComStarted) CoUninitialize();
}

int TWin32Backend::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  const int Answer = MessageBoxA(Window, Text.c_str(), Caption.c_str(), Flags);
  RethrowPending();  // from a repaint while the box was open
  return Answer == IDOK ? IDOK : IDCANCEL;
}

void TWin32Backend::ShowError(const std::string& Text, const std::string& Caption) {
  MessageBoxA(Window, Text.c_str(), Caption.c_str(), MB_OK | MB_ICONERROR);
}

void TWin32Backend::StartProgram(const TStartRequest& Request) {
  std::string File = Request.Program;
  if (Request.FileBrowser) {
    char Windows[MAX_PATH] = "";
    GetWindowsDirectoryA(Windows, MAX_PATH);
    File = std::string(Windows) + "\\explorer.exe";
  }
  // "D:" alone would mean the drive's current folder, not its root, where the launcher is.
  std::string Folder = Request.Folder;
  if (Folder.size() == 2 && Folder[1] == ':') Folder += '\\';

  SHELLEXECUTEINFOA Info{};
  Info.cbSize = sizeof Info;
  Info.fMask = SEE_MASK_FLAG_NO_UI;  // a program that cannot start is passed over in silence
  Info.hwnd = Window;
  Info.lpFile = File.c_str();
  Info.lpParameters = Request.Parameters.empty() ? nullptr : Request.Parameters.c_str();
  Info.lpDirectory = Folder.empty() ? nullptr : Folder.c_str();
  Info.nShow = SW_SHOWNORMAL;
  ShellExecuteExA(&Info);
  if (Info.hProcess) CloseHandle(Info.hProcess);
}

std::string TWin32Backend::LauncherFolder() {
  std::string Path(MAX_PATH, '\0');
  for (;;) {
    const DWORD Length = GetModuleFileNameA(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length < Path.size()) {
      Path.resize(Length);
      break;
    }
    Path.resize(Path.size() * 2);  // truncated: try again with more room
  }
  const std::size_t Slash = Path.find_last_of("\\/");
  return Slash == std::string::npos ? "." : Path.substr(0, Slash);
}

TColor TWin32Backend::SysColor(int Index) { return GetSysColor(Index); }

std::uint64_t TWin32Backend::NowMs() { return GetTickCount64(); }

}  // namespace vcl

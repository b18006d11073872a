// The system services: message boxes, starting programs, the launcher's folder, colours, time.
// clang-format off
#include "vcl/backend/win32/Win32Backend.h"

#include <objbase.h>
#include <shellapi.h>
// clang-format on

#include <cstdlib>

// What an exception that nothing catches ends the program with. The library's own handler prints
// the exception's type, demangled, to a console that a GUI program does not have; defining it
// here keeps the demangler, and the printf it needs, out of the executable.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace vcl {

std::unique_ptr<TBackend> CreateBackend(std::string&) { return std::make_unique<TWin32Backend>(); }

TWin32Backend::TWin32Backend() : Instance(GetModuleHandleA(nullptr)) {}

TWin32Backend::~TWin32Backend() {
  if (Hint) DestroyWindow(Hint);
  if (Window) DestroyWindow(Window);
  if (HintFont) DeleteObject(HintFont);
  if (Shell.ComStarted) Shell.CoUninitialize();
  if (Shell.Shell32) FreeLibrary(Shell.Shell32);
  if (Shell.Ole32) FreeLibrary(Shell.Ole32);
}

// Only starting a program needs the shell and COM, so they are loaded then, not before the first
// frame. ShellExecuteEx may hand the start to a shell extension, which wants COM on this thread.
bool TWin32Backend::LoadShell() {
  if (Shell.ShellExecuteEx) return true;
  if (!Shell.Ole32) Shell.Ole32 = LoadLibraryA("ole32.dll");
  if (!Shell.Shell32) Shell.Shell32 = LoadLibraryA("shell32.dll");
  if (!Shell.Ole32 || !Shell.Shell32) return false;
  const auto CoInitializeEx = reinterpret_cast<HRESULT(WINAPI*)(void*, DWORD)>(
      reinterpret_cast<void*>(GetProcAddress(Shell.Ole32, "CoInitializeEx")));
  Shell.CoUninitialize = reinterpret_cast<void(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(Shell.Ole32, "CoUninitialize")));
  if (CoInitializeEx && Shell.CoUninitialize)
    Shell.ComStarted =
        SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  Shell.ShellExecuteEx = reinterpret_cast<BOOL(WINAPI*)(SHELLEXECUTEINFOA*)>(
      reinterpret_cast<void*>(GetProcAddress(Shell.Shell32, "ShellExecuteExA")));
  return Shell.ShellExecuteEx != nullptr;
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
  if (!LoadShell()) return;  // no shell: the start fails, as a failed start does, in silence
  Shell.ShellExecuteEx(&Info);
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

// The system services: message boxes, starting programs, the launcher's folder, colours.
// clang-format off
#include "backends/win32/Win32Backend.h"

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

TWin32Backend::TWin32Backend() : Instance(GetModuleHandleW(nullptr)) {}

TWin32Backend::~TWin32Backend() {
  SetAccessibleTree(nullptr);  // while COM still runs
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
  if (!Shell.Ole32) Shell.Ole32 = LoadLibraryW(L"ole32.dll");
  if (!Shell.Shell32) Shell.Shell32 = LoadLibraryW(L"shell32.dll");
  if (!Shell.Ole32 || !Shell.Shell32) return false;
  const auto CoInitializeEx = reinterpret_cast<HRESULT(WINAPI*)(void*, DWORD)>(
      reinterpret_cast<void*>(GetProcAddress(Shell.Ole32, "CoInitializeEx")));
  Shell.CoUninitialize = reinterpret_cast<void(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(Shell.Ole32, "CoUninitialize")));
  if (CoInitializeEx && Shell.CoUninitialize)
    Shell.ComStarted =
        SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  Shell.ShellExecuteEx = reinterpret_cast<BOOL(WINAPI*)(SHELLEXECUTEINFOW*)>(
      reinterpret_cast<void*>(GetProcAddress(Shell.Shell32, "ShellExecuteExW")));
  return Shell.ShellExecuteEx != nullptr;
}

std::wstring Widen(const std::string& Text) {
  if (Text.empty()) return {};
  const int Size = static_cast<int>(Text.size());
  std::wstring Wide(MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, Wide.data(), static_cast<int>(Wide.size()));
  return Wide;
}

std::string Narrow(const std::wstring& Text) {
  if (Text.empty()) return {};
  const int Size = static_cast<int>(Text.size());
  std::string Utf8(WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, nullptr, 0, nullptr, nullptr),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, Utf8.data(), static_cast<int>(Utf8.size()),
                      nullptr, nullptr);
  return Utf8;
}

int TWin32Backend::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  const int Answer = MessageBoxW(Window, Widen(Text).c_str(), Widen(Caption).c_str(), Flags);
  RethrowPending();  // from a repaint while the box was open
  return Answer == IDOK ? IDOK : IDCANCEL;
}

void TWin32Backend::ShowError(const std::string& Text, const std::string& Caption) {
  MessageBoxW(Window, Widen(Text).c_str(), Widen(Caption).c_str(), MB_OK | MB_ICONERROR);
}

// ShellExecuteEx tells the user itself why a program cannot start, in the system's own box;
// when the user declines an elevation prompt (ERROR_CANCELLED) it says nothing, and neither does
// the launcher. So nothing is left for the core to show.
std::optional<TStartFailure> TWin32Backend::StartProgram(const TStartRequest& Request) {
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
  Info.hwnd = Window;  // owns the system's error box
  Info.lpFile = File.c_str();
  Info.lpParameters = Parameters.empty() ? nullptr : Parameters.c_str();
  Info.lpDirectory = Folder.empty() ? nullptr : Folder.c_str();
  Info.nShow = SW_SHOWNORMAL;
  if (!LoadShell()) return TStartFailure{Request.Program, "the system's shell cannot be loaded"};
  Shell.ShellExecuteEx(&Info);
  RethrowPending();  // from a repaint while the system's box was open
  return std::nullopt;
}

std::string TWin32Backend::LauncherFolder() {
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

TColor TWin32Backend::SysColor(int Index) { return GetSysColor(Index); }

}  // namespace vcl

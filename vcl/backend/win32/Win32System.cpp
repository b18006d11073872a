// The system services: message boxes, starting programs, the launcher's folder, colours, time.
// clang-format off
#include "vcl/backend/win32/Win32Backend.h"

#include <objbase.h>
#include <shellapi.h>
// clang-format on

namespace vcl {

std::unique_ptr<TBackend> CreateBackend(std::string&) { return std::make_unique<TWin32Backend>(); }

TWin32Backend::TWin32Backend() : Instance(GetModuleHandleW(nullptr)) {
  // ShellExecuteEx may hand the start to a shell extension, which wants COM on this thread.
  ComStarted =
      SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

TWin32Backend::~TWin32Backend() {
  if (Hint) DestroyWindow(Hint);
  if (Window) DestroyWindow(Window);
  if (HintFont) DeleteObject(HintFont);
  if (ComStarted) CoUninitialize();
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
  ShellExecuteExW(&Info);
  RethrowPending();  // from a repaint while the system's box was open
  return std::nullopt;
}

std::string TWin32Backend::LauncherFolder() {
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length < Path.size()) {
      Path.resize(Length);
      break;
    }
    Path.resize(Path.size() * 2);  // truncated: try again with more room
  }
  const std::size_t Slash = Path.find_last_of(L"\\/");
  return Slash == std::wstring::npos ? "." : Narrow(Path.substr(0, Slash));
}

TColor TWin32Backend::SysColor(int Index) { return GetSysColor(Index); }

std::uint64_t TWin32Backend::NowMs() { return GetTickCount64(); }

}  // namespace vcl

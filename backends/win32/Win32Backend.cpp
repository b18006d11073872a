// The backend's making and ending, and the services it hands to the system: message boxes,
// starting programs, colours.
#include "backends/win32/Win32Backend.h"

#include <cstdlib>

#include "backends/win32/Win32Text.h"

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
}

int TWin32Backend::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  const int Answer = MessageBoxW(Window, Widen(Text).c_str(), Widen(Caption).c_str(), Flags);
  RethrowPending();  // from a repaint while the box was open
  return Answer == IDOK ? IDOK : IDCANCEL;
}

std::FILE* TWin32Backend::OpenFile(const std::string& Path) {
  return _wfopen(Widen(Path).c_str(), L"rb");
}

void TWin32Backend::ShowError(const std::string& Text, const std::string& Caption) {
  MessageBoxW(Window, Widen(Text).c_str(), Widen(Caption).c_str(), MB_OK | MB_ICONERROR);
}

std::optional<TStartFailure> TWin32Backend::StartProgram(const TStartRequest& Request) {
  std::optional<TStartFailure> Failure = Programs.Start(Request, Window);
  RethrowPending();  // from a repaint while the system's box was open
  return Failure;
}

TColor TWin32Backend::SysColor(int Index) { return GetSysColor(Index); }

}  // namespace vcl

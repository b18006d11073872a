// Starting programs through the shell (ShellExecuteEx), and finding the launcher's own folder.
#pragma once

#include <optional>
#include <string>

#include "backends/win32/Win32Api.h"

namespace vcl {

class TWin32Programs {
 public:
  TWin32Programs() = default;
  ~TWin32Programs();
  TWin32Programs(const TWin32Programs&) = delete;
  TWin32Programs& operator=(const TWin32Programs&) = delete;

  // Starts the program, or the system's file browser, and never waits for it. Owner owns the
  // system's error box, which says why a program cannot start; so only a failure to try at all
  // is returned.
  std::optional<TStartFailure> Start(const TStartRequest& Request, HWND Owner);
  // The folder of the launcher's executable; empty when it is not known.
  std::string LauncherFolder();

 private:
  // The shell and COM, loaded on the first start of a program.
  bool LoadShell();
  HMODULE Ole32 = nullptr;
  HMODULE Shell32 = nullptr;
  bool ComStarted = false;
  void(WINAPI* CoUninitialize)() = nullptr;
  BOOL(WINAPI* ShellExecuteEx)(SHELLEXECUTEINFOW*) = nullptr;
};

}  // namespace vcl

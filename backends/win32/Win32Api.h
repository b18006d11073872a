// The system's headers, after the class library's, and the lookup of functions that only newer
// systems have.
#pragma once

// clang-format off
// <windows.h> comes last: it defines macros (WM_PAINT, MK_LBUTTON, RGB) that would rewrite the
// class library's declarations.
#include "vcl/Messages.h"
#include "vcl/Scale.h"
#include "vcl/backend/Backend.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
// clang-format on
// Would rename TBackend::MessageBox; the system's box is called as MessageBoxW.
#undef MessageBox

namespace vcl {

// Functions of systems newer than XP (the DPI functions, GetTickCount64), looked up at run time:
// the program imports none of them, so that XP loads it.
template <class TFunction>
TFunction SystemFunction(const wchar_t* Module, const char* Name) {
  const HMODULE Handle = GetModuleHandleW(Module) ? GetModuleHandleW(Module) : LoadLibraryW(Module);
  return Handle ? reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(Handle, Name)))
                : nullptr;
}

}  // namespace vcl

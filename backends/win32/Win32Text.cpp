// UTF-8 and UTF-16.
#include "backends/win32/Win32Text.h"

#include "backends/win32/Win32Api.h"

namespace vcl {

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

}  // namespace vcl

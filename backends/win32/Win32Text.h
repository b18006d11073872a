// The core's texts are UTF-8; the system's wide calls take UTF-16, which holds every name a disc
// may carry, whatever the ANSI code page.
#pragma once

#include <string>

namespace vcl {

std::wstring Widen(const std::string& Text);
std::string Narrow(const std::wstring& Text);

}  // namespace vcl

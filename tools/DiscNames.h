// The rules a name on the disc must follow to be opened on Windows, which reads the Joliet tree:
// its characters, the names Windows keeps for devices, and how Windows tells names apart.
#pragma once

#include <optional>
#include <string>

namespace disc {

// The name in UCS-2, Joliet's character set, or nothing when it is not UTF-8 or holds a
// character beyond UCS-2.
std::optional<std::u16string> Ucs2(const std::string& Utf8);

// The character as Windows compares names: its simple uppercase mapping.
char16_t UpperCase(char16_t C);

// The name as Windows sees it without regard to case: two names with the same key are one file
// there. A name that is not UCS-2 keys by its bytes.
std::u16string CaseKey(const std::string& Utf8);

// Why Windows cannot open a file or folder of this name, or nothing when it can.
std::optional<std::string> WindowsNameFault(const std::string& Utf8);

}  // namespace disc

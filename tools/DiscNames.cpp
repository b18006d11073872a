#include "DiscNames.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace disc {

namespace {

struct TUpperRange {
  char16_t First, Last;
  int Stride, Delta;
};

// Sorted by First; tools/upper_case_table.pl makes it.
constexpr TUpperRange kUpperRanges[] = {
#include "UpperCaseTable.inc"
};

// The names Windows keeps for its devices, with or without an extension ("nul.txt" is NUL).
const char* const kDeviceNames[] = {"CON", "PRN", "AUX", "NUL"};
const char* const kNumberedDevices[] = {"COM", "LPT"};

bool IsDeviceName(const std::string& Utf8) {
  std::string Base = Utf8.substr(0, Utf8.find('.'));
  std::transform(Base.begin(), Base.end(), Base.begin(),
                 [](unsigned char C) { return std::toupper(C); });
  for (const char* Device : kDeviceNames)
    if (Base == Device) return true;
  for (const char* Device : kNumberedDevices) {
    if (Base.rfind(Device, 0) != 0) continue;
    const std::string Number = Base.substr(3);
    // 1 to 9, and the superscripts one to three in UTF-8.
    if ((Number.size() == 1 && Number[0] >= '1' && Number[0] <= '9') || Number == "\xC2\xB9" ||
        Number == "\xC2\xB2" || Number == "\xC2\xB3")
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::u16string> Ucs2(const std::string& Utf8) {
  std::u16string Result;
  for (size_t I = 0; I < Utf8.size();) {
    const unsigned char Lead = Utf8[I];
    const size_t Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : 0;
    if (Length == 0 || I + Length > Utf8.size()) return std::nullopt;
    char32_t C = Length == 1 ? Lead : Length == 2 ? Lead & 0x1F : Lead & 0x0F;
    for (size_t K = 1; K < Length; ++K) {
      const unsigned char Next = Utf8[I + K];
      if ((Next >> 6) != 0x2) return std::nullopt;
      C = (C << 6) | (Next & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    if ((Length == 2 && C < 0x80) || (Length == 3 && C < 0x800) || (C >= 0xD800 && C < 0xE000))
      return std::nullopt;
    Result += static_cast<char16_t>(C);
    I += Length;
  }
  return Result;
}

char16_t UpperCase(char16_t C) {
  const TUpperRange* Range =
      std::lower_bound(std::begin(kUpperRanges), std::end(kUpperRanges), C,
                       [](const TUpperRange& R, char16_t Value) { return R.Last < Value; });
  if (Range == std::end(kUpperRanges) || C < Range->First || (C - Range->First) % Range->Stride)
    return C;
  return static_cast<char16_t>(C + Range->Delta);
}

std::u16string CaseKey(const std::string& Utf8) {
  std::optional<std::u16string> Name = Ucs2(Utf8);
  if (!Name) return std::u16string(Utf8.begin(), Utf8.end());
  std::transform(Name->begin(), Name->end(), Name->begin(), UpperCase);
  return *Name;
}

std::optional<std::string> WindowsNameFault(const std::string& Utf8) {
  for (const unsigned char C : Utf8) {
    if (C < 0x20) return "the name holds a control character";
    // Windows takes none of these in a name, and Joliet no ';'.
    if (std::string_view("<>:\"/\\|?*;").find(C) != std::string_view::npos)
      return std::string("the name holds '") + static_cast<char>(C) +
             "', which no name on the disc may hold (< > : \" / \\ | ? * ;)";
  }
  if (!Utf8.empty() && (Utf8.back() == '.' || Utf8.back() == ' '))
    return std::string("the name ends in a ") + (Utf8.back() == '.' ? "dot" : "space") +
           ", which Windows drops: it would look for another name";
  if (IsDeviceName(Utf8))
    return "the name is one Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, "
           "LPT1 to LPT9, with any extension): it opens the device, not the file";
  return std::nullopt;
}

}  // namespace disc

// Plain value types shared by the class library and its backends.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace vcl {

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TSize&) const = default;
};

// Left and top inside, right and bottom outside, as the Windows API has it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  TRect Intersect(const TRect& O) const;
  // The smallest rectangle that holds both; an empty one adds nothing.
  TRect Union(const TRect& O) const;
  TRect Offset(int DX, int DY) const { return {Left + DX, Top + DY, Right + DX, Bottom + DY}; }
  bool operator==(const TRect&) const = default;
};

inline TRect TRect::Intersect(const TRect& O) const {
  TRect R{Left > O.Left ? Left : O.Left, Top > O.Top ? Top : O.Top,
          Right < O.Right ? Right : O.Right, Bottom < O.Bottom ? Bottom : O.Bottom};
  if (R.IsEmpty()) return {};
  return R;
}

inline TRect TRect::Union(const TRect& O) const {
  if (IsEmpty()) return O;
  if (O.IsEmpty()) return *this;
  return {Left < O.Left ? Left : O.Left, Top < O.Top ? Top : O.Top,
          Right > O.Right ? Right : O.Right, Bottom > O.Bottom ? Bottom : O.Bottom};
}

// 0x00BBGGRR, or a system colour: the high bit set and the colour's index in the low byte.
using TColor = std::uint32_t;

constexpr TColor SystemColor(int Index) { return 0x80000000u | static_cast<TColor>(Index); }
constexpr TColor RGB(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return R | (static_cast<TColor>(G) << 8) | (static_cast<TColor>(B) << 16);
}
constexpr std::uint8_t GetRValue(TColor C) { return C & 0xFF; }
constexpr std::uint8_t GetGValue(TColor C) { return (C >> 8) & 0xFF; }
constexpr std::uint8_t GetBValue(TColor C) { return (C >> 16) & 0xFF; }

// System colour indexes.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;

constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clRed = RGB(255, 0, 0);
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);

// Gives Variable a value for the rest of the scope and puts the old one back at its end, however
// the scope is left.
template <class T>
class TScopedValue {
 public:
  TScopedValue(T& Variable, T Value) : FVariable(Variable), FOld(std::exchange(Variable, Value)) {}
  ~TScopedValue() { FVariable = FOld; }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& FVariable;
  T FOld;
};

// The class library's exception class; everything it raises derives from it.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
  std::string Message() const { return what(); }
};

class EInvalidOperation : public Exception {
  using Exception::Exception;
};

class EInvalidGraphic : public Exception {
  using Exception::Exception;
};

// The window system refused what the program needs to run, such as its window: the program
// cannot go on.
class EWindowSystemError : public Exception {
  using Exception::Exception;
};

// Memory ran out for what the message names.
class EOutOfMemory : public Exception {
  using Exception::Exception;
};

// A layout that cannot be applied: the message names the file and line where it can.
class EReadError : public Exception {
  using Exception::Exception;
};

// Message box flags and answers.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

}  // namespace vcl

// What a property writer reads a stored value through: the values of a layout, and the reader's
// services for the values that name something (a picture's file, a form's method). The tables of
// published properties take this, so that the classes they describe need not know the reader.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "vcl/Types.h"

namespace vcl {

class TBitmap;
class TControl;
class TIcon;
struct TMouseEvent;

struct TLayoutValue {
  enum TKind { vaInteger, vaString, vaIdent, vaSet } Kind = vaInteger;
  int Line = 0;
  long long Integer = 0;
  std::string Text;                // the string, or the identifier
  std::vector<std::string> Items;  // the members of a set
};

// A value of the wrong kind, or out of range, raises EReadError naming the file and the line.
class TPropertyReader {
 public:
  virtual long long Integer(const TLayoutValue& Value, long long Min = -1000000,
                            long long Max = 1000000) = 0;
  virtual bool Bool(const TLayoutValue& Value) = 0;
  virtual const std::string& String(const TLayoutValue& Value) = 0;
  // The index of the identifier among Names.
  virtual int Enum(const TLayoutValue& Value, std::initializer_list<const char*> Names) = 0;
  // The set as bits, bit N standing for Names[N].
  virtual unsigned Set(const TLayoutValue& Value, std::initializer_list<const char*> Names) = 0;
  virtual TColor Color(const TLayoutValue& Value) = 0;
  // Reads the picture file the value names straight into Into.
  virtual void ReadPicture(TBitmap& Into, const TLayoutValue& Value, const TControl& Owner) = 0;
  virtual void ReadIcon(TIcon& Into, const TLayoutValue& Value) = 0;
  // Binds the event to the root's published method of that name.
  virtual TMouseEvent MouseEvent(const TLayoutValue& Value) = 0;

 protected:
  ~TPropertyReader() = default;
};

}  // namespace vcl

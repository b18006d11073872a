// The layout reader: applies a form's layout, written in the class library's text form syntax
// (`object Form1: TForm1` ... `end`, `Name = value`), in stored order through each class's table
// of published properties. Pictures are named by file and read from the resources.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Resources.h"

namespace vcl {

class TForm;

struct TLayoutValue {
  enum TKind { vaInteger, vaString, vaIdent, vaSet } Kind = vaInteger;
  int Line = 0;
  long long Integer = 0;
  std::string Text;                // the string, or the identifier
  std::vector<std::string> Items;  // the members of a set
};

class TReader {
 public:
  // FileName names the layout in messages. With CheckPictureSizes, a picture must have the size
  // of the control it belongs to, as stored before it.
  TReader(std::string_view Text, std::string FileName, const TResourceSource& Resources,
          bool CheckPictureSizes = false);
  ~TReader();

  // Reads the layout of Root: its properties, then its controls, each created with Root as
  // owner. Raises EReadError naming the file and line.
  void ReadRootComponent(TForm& Root);

  // Value readers for property writers; a value of the wrong kind raises EReadError.
  long long Integer(const TLayoutValue& Value, long long Min = -1000000, long long Max = 1000000);
  bool Bool(const TLayoutValue& Value);
  const std::string& String(const TLayoutValue& Value);
  // The index of the identifier among Names.
  int Enum(const TLayoutValue& Value, std::initializer_list<const char*> Names);
  // The set as bits, bit N standing for Names[N].
  unsigned Set(const TLayoutValue& Value, std::initializer_list<const char*> Names);
  TColor Color(const TLayoutValue& Value);
  // Reads the picture file the value names straight into Into.
  void ReadPicture(TBitmap& Into, const TLayoutValue& Value, const TControl& Owner);
  void ReadIcon(TIcon& Into, const TLayoutValue& Value);
  // Binds the event to the root's published method of that name.
  TMouseEvent MouseEvent(const TLayoutValue& Value);

  [[noreturn]] void Error(int Line, const std::string& Message) const;

 private:
  static std::string DoubleSizeName(const std::string& Name);
  void CheckDoubleSize(const std::string& Name, int Line, const TControl& Owner);
  struct TToken;
  class TLexer;

  void ReadObject(TComponent& Instance, TWinControl* Container);
  void CheckClientArea(const TForm& Root, int FormLine) const;
  void ReadChild(TWinControl* Container);
  TLayoutValue ReadValue();
  // The resource a value names (a layout error where there is none), and its bytes.
  const std::string& ResourceName(const TLayoutValue& Value);
  TBytes Resource(const TLayoutValue& Value);

  std::string FFileName;
  const TResourceSource& FResources;
  bool FCheckPictureSizes;
  std::unique_ptr<TLexer> FLexer;
  TForm* FRoot = nullptr;
  std::vector<TComponent*> FLoaded;
  std::map<std::string, int> FRootPropertyLines;  // where each of the form's properties was set
};

}  // namespace vcl

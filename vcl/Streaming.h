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
#include "vcl/Properties.h"
#include "vcl/Resources.h"

namespace vcl {

class TForm;

// A string a layout stored (a caption, a command line, a picture's file), as a tool lists it.
struct TStoredString {
  std::string Component, Property, Value;
};

class TReader final : public TPropertyReader {
 public:
  // FileName names the layout in messages. With CheckPictureSizes, a picture must have the size
  // of the control it belongs to, as stored before it, and the form's icon every size the shell
  // shows.
  TReader(std::string_view Text, std::string FileName, const TResourceSource& Resources,
          bool CheckPictureSizes = false);
  ~TReader();

  // Reads the layout of Root: its properties, then its controls, each created with Root as
  // owner. Raises EReadError naming the file and line.
  void ReadRootComponent(TForm& Root);

  // The property writers' reading of values (TPropertyReader).
  long long Integer(const TLayoutValue& Value, long long Min = -1000000,
                    long long Max = 1000000) override;
  bool Bool(const TLayoutValue& Value) override;
  const std::string& String(const TLayoutValue& Value) override;
  int Enum(const TLayoutValue& Value, std::initializer_list<const char*> Names) override;
  unsigned Set(const TLayoutValue& Value, std::initializer_list<const char*> Names) override;
  TColor Color(const TLayoutValue& Value) override;
  void ReadPicture(TBitmap& Into, const TLayoutValue& Value, const TControl& Owner) override;
  void ReadIcon(TIcon& Into, const TLayoutValue& Value) override;
  TMouseEvent MouseEvent(const TLayoutValue& Value) override;

  [[noreturn]] void Error(int Line, const std::string& Message) const;
  // Where the layout works but not as well as it could, with CheckPictureSizes: "file:line:
  // warning: ..." added to Into.
  void CollectWarnings(std::vector<std::string>& Into) { FWarnings = &Into; }
  // Each string property the layout stores, added to Into as it is read.
  void CollectStrings(std::vector<TStoredString>& Into) { FStrings = &Into; }

 private:
  static std::string DoubleSizeName(const std::string& Name);
  void CheckDoubleSize(const std::string& Name, int Line, const TControl& Owner);
  struct TToken;
  class TLexer;

  void ReadObject(TComponent& Instance, TWinControl* Container);
  void CheckClientArea(const TForm& Root, int FormLine) const;
  void CheckControlsInside(const TForm& Root) const;
  void Warn(int Line, const std::string& Message);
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
  std::vector<int> FLoadedLines;  // where each was begun
  std::vector<std::string>* FWarnings = nullptr;
  std::vector<TStoredString>* FStrings = nullptr;
  std::map<std::string, int> FRootPropertyLines;  // where each of the form's properties was set
};

}  // namespace vcl

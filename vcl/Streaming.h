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

class TReader;

// What a tool that checks a layout hears of it as it is read, beyond the faults every reading
// refuses; the launcher itself has none.
class TLayoutObserver {
 public:
  // A string value (a caption, a command line, a picture's file) stored for Component.
  virtual void StringStored(const std::string& Component, const std::string& Property,
                            const std::string& Value) = 0;
  // A picture whose double-size twin DoubleName is not among the resources.
  virtual void NoDoubleSize(const TReader& Reader, int Line, const std::string& DoubleName,
                            const TControl& Owner) = 0;
  // The form read whole, with its controls and the line each began on; may refuse the layout
  // with Reader.Error.
  virtual void FormRead(const TReader& Reader, const TForm& Root,
                        const std::vector<TComponent*>& Controls,
                        const std::vector<int>& Lines) = 0;

 protected:
  ~TLayoutObserver() = default;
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
  // Has Observer hear of the layout as it is read.
  void SetObserver(TLayoutObserver* Observer) { FObserver = Observer; }
  const std::string& FileName() const { return FFileName; }
  const TResourceSource& Resources() const { return FResources; }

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
  std::vector<int> FLoadedLines;  // where each was begun
  TLayoutObserver* FObserver = nullptr;
  std::map<std::string, int> FRootPropertyLines;  // where each of the form's properties was set
};

}  // namespace vcl

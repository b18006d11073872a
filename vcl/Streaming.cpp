#include "vcl/Streaming.h"

#include <cctype>

#include "vcl/Bmp.h"
#include "vcl/Forms.h"

namespace vcl {

struct TReader::TToken {
  enum TKind { tkEnd, tkIdent, tkInteger, tkString, tkSymbol } Kind = tkEnd;
  std::string Text;
  long long Integer = 0;
  int Line = 1;
};

// Splits the layout text into identifiers (dots allowed: Font.Name), integers, strings
// ('it''s', #13 and their runs) and one-character symbols.
class TReader::TLexer {
 public:
  TLexer(std::string_view Text, const TReader& Owner) : FText(Text), FOwner(Owner) { Advance(); }

  const TToken& Peek() const { return FCurrent; }
  TToken Take() {
    TToken T = FCurrent;
    Advance();
    return T;
  }

 private:
  char At(size_t I) const { return I < FText.size() ? FText[I] : '\0'; }

  void Advance() {
    SkipSpace();
    FCurrent = TToken{};
    FCurrent.Line = FLine;
    const char C = At(FPos);
    if (C == '\0') return;
    if (std::isalpha(static_cast<unsigned char>(C)) || C == '_') {
      const size_t Start = FPos;
      while (std::isalnum(static_cast<unsigned char>(At(FPos))) || At(FPos) == '_' ||
             At(FPos) == '.')
        ++FPos;
      FCurrent.Kind = TToken::tkIdent;
      FCurrent.Text = std::string(FText.substr(Start, FPos - Start));
    } else if (std::isdigit(static_cast<unsigned char>(C)) ||
               (C == '-' && std::isdigit(static_cast<unsigned char>(At(FPos + 1))))) {
      const size_t Start = FPos++;
      while (std::isdigit(static_cast<unsigned char>(At(FPos)))) ++FPos;
      if (FPos - Start > 12) FOwner.Error(FLine, "number too large");
      FCurrent.Kind = TToken::tkInteger;
      FCurrent.Integer = std::stoll(std::string(FText.substr(Start, FPos - Start)));
    } else if (C == '\'' || C == '#') {
      FCurrent.Kind = TToken::tkString;
      ReadString(FCurrent.Text);
    } else {
      FCurrent.Kind = TToken::tkSymbol;
      FCurrent.Text = std::string(1, C);
      ++FPos;
    }
  }

  void ReadString(std::string& Out) {
    for (;;) {
      if (At(FPos) == '\'') {
        for (++FPos;; ++FPos) {
          const char C = At(FPos);
          if (C == '\0' || C == '\n') FOwner.Error(FLine, "unterminated string");
          if (C == '\'') {
            if (At(FPos + 1) != '\'') break;
            ++FPos;
          }
          Out += C;
        }
        ++FPos;
      } else if (At(FPos) == '#') {
        const size_t Start = ++FPos;
        while (std::isdigit(static_cast<unsigned char>(At(FPos)))) ++FPos;
        if (FPos == Start || FPos - Start > 3) FOwner.Error(FLine, "bad character code");
        const int Code = std::stoi(std::string(FText.substr(Start, FPos - Start)));
        if (Code > 255) FOwner.Error(FLine, "bad character code");
        Out += static_cast<char>(Code);
      } else {
        return;
      }
    }
  }

  void SkipSpace() {
    for (;;) {
      const char C = At(FPos);
      if (C == '\n') ++FLine;
      if (C == ' ' || C == '\t' || C == '\r' || C == '\n') {
        ++FPos;
      } else if (C == '/' && At(FPos + 1) == '/') {
        while (At(FPos) != '\n' && At(FPos) != '\0') ++FPos;
      } else {
        return;
      }
    }
  }

  std::string_view FText;
  const TReader& FOwner;
  size_t FPos = 0;
  int FLine = 1;
  TToken FCurrent;
};

TReader::TReader(std::string_view Text, std::string FileName, const TResourceSource& Resources,
                 bool CheckPictureSizes)
    : FFileName(std::move(FileName)),
      FResources(Resources),
      FCheckPictureSizes(CheckPictureSizes),
      FLexer(std::make_unique<TLexer>(Text, *this)) {}

TReader::~TReader() = default;

void TReader::Error(int Line, const std::string& Message) const {
  throw EReadError(FFileName + ":" + std::to_string(Line) + ": " + Message);
}

void TReader::ReadRootComponent(TForm& Root) {
  FRoot = &Root;
  TToken Keyword = FLexer->Take();
  if (Keyword.Kind != TToken::tkIdent || Keyword.Text != "object")
    Error(Keyword.Line, "expected 'object'");
  TToken Name = FLexer->Take();
  if (Name.Kind != TToken::tkIdent) Error(Name.Line, "expected the form's name");
  if (FLexer->Take().Text != ":") Error(Name.Line, "expected ':' after the form's name");
  TToken Class = FLexer->Take();
  if (Class.Text != Root.ClassName())
    Error(Class.Line,
          "the layout is of class '" + Class.Text + "', the form is a " + Root.ClassName());
  Root.SetName(Name.Text);
  Root.SetLoading(true);
  try {
    ReadObject(Root, &Root);
  } catch (...) {
    Root.SetLoading(false);
    throw;
  }
  Root.SetLoading(false);
  if (FLexer->Peek().Kind != TToken::tkEnd)
    Error(FLexer->Peek().Line, "text after the form's 'end'");
  CheckClientArea(Root, Keyword.Line);
  if (FObserver) FObserver->FormRead(*this, Root, FLoaded, FLoadedLines);
  Root.Loaded();
  for (TComponent* Component : FLoaded) Component->Loaded();
}

// A window of no size cannot be opened. The fault is named at the property that sized the form
// (AutoSize, ClientWidth or ClientHeight), or at the form itself when none did.
void TReader::CheckClientArea(const TForm& Root, int FormLine) const {
  const int Width = Root.ClientWidth();
  const int Height = Root.ClientHeight();
  if (Width > 0 && Height > 0) return;
  const char* Cause = Root.AutoSize() ? "AutoSize" : Width <= 0 ? "ClientWidth" : "ClientHeight";
  const auto Set = FRootPropertyLines.find(Cause);
  const int Line = Set != FRootPropertyLines.end() ? Set->second : FormLine;
  const std::string Size = std::to_string(Width) + " x " + std::to_string(Height);
  if (Root.AutoSize() && Root.ControlCount() == 0)
    Error(Line, "AutoSize leaves the form " + Size + ": it has no controls to fit");
  Error(Line, "the form's client area is " + Size + "; a window needs both sides above 0");
}

// The properties and children of one object, up to its 'end'.
void TReader::ReadObject(TComponent& Instance, TWinControl* Container) {
  for (;;) {
    const TToken& Next = FLexer->Peek();
    if (Next.Kind == TToken::tkEnd) Error(Next.Line, "missing 'end' of " + Instance.Name());
    if (Next.Kind != TToken::tkIdent)
      Error(Next.Line, "expected a property name, found '" + Next.Text + "'");
    if (Next.Text == "end") {
      FLexer->Take();
      return;
    }
    if (Next.Text == "object") {
      if (!Container) Error(Next.Line, Instance.Name() + " cannot hold controls");
      ReadChild(Container);
      continue;
    }
    TToken Name = FLexer->Take();
    TToken Equals = FLexer->Take();
    if (Equals.Text != "=") Error(Equals.Line, "expected '=' after " + Name.Text);
    const TLayoutValue Value = ReadValue();
    if (&Instance == FRoot) FRootPropertyLines[Name.Text] = Name.Line;
    const TPropInfo* Prop = Instance.ClassType().FindProp(Name.Text);
    if (!Prop) Error(Name.Line, "unknown property '" + Name.Text + "' of " + Instance.ClassName());
    if (FObserver && Value.Kind == TLayoutValue::vaString)
      FObserver->StringStored(Instance.Name(), Name.Text, Value.Text);
    try {
      Prop->Write(Instance, *this, Value);
    } catch (const EReadError&) {
      throw;
    } catch (const Exception& E) {
      Error(Name.Line, Instance.Name() + "." + Name.Text + ": " + E.Message());
    }
  }
}

void TReader::ReadChild(TWinControl* Container) {
  const int Line = FLexer->Take().Line;
  TToken Name = FLexer->Take();
  if (Name.Kind != TToken::tkIdent) Error(Line, "expected a control's name after 'object'");
  if (FLexer->Take().Text != ":") Error(Line, "expected ':' after " + Name.Text);
  TToken Class = FLexer->Take();
  if (FRoot->FindComponent(Name.Text))
    Error(Line, "a component named " + Name.Text + " already exists");

  // A name the form has a field for must be of that field's class, and is stored there; any
  // other is a control of one of the classes the form may hold.
  const TFieldInfo* Field = FRoot->FindField(Name.Text);
  const TClassInfo* ClassInfo = Field ? Field->Class : FRoot->FindControlClass(Class.Text);
  if (!Field && !ClassInfo) {
    std::string Known;
    for (const TClassInfo* C : FRoot->ControlClasses())
      Known += (Known.empty() ? "" : ", ") + std::string(C->Name);
    if (Known.empty()) Error(Line, FRoot->ClassName() + std::string(" has no field ") + Name.Text);
    Error(Class.Line, "unknown class '" + Class.Text + "' of " + Name.Text + "; a " +
                          FRoot->ClassName() + " holds " + Known);
  }
  if (Class.Text != ClassInfo->Name)
    Error(Class.Line,
          "class " + Class.Text + " does not fit " + Name.Text + ", a " + ClassInfo->Name);

  TComponent* Instance = ClassInfo->Create(FRoot);
  Instance->SetName(Name.Text);
  if (Field) Field->Set(*FRoot, Instance);
  if (auto* Control = dynamic_cast<TControl*>(Instance)) Control->SetParent(Container);
  FLoaded.push_back(Instance);
  FLoadedLines.push_back(Line);
  ReadObject(*Instance, dynamic_cast<TWinControl*>(Instance));
}

TLayoutValue TReader::ReadValue() {
  TToken First = FLexer->Take();
  TLayoutValue Value;
  Value.Line = First.Line;
  switch (First.Kind) {
    case TToken::tkInteger:
      Value.Kind = TLayoutValue::vaInteger;
      Value.Integer = First.Integer;
      return Value;
    case TToken::tkIdent:
      Value.Kind = TLayoutValue::vaIdent;
      Value.Text = First.Text;
      return Value;
    case TToken::tkString:
      Value.Kind = TLayoutValue::vaString;
      Value.Text = First.Text;
      while (FLexer->Peek().Text == "+") {
        FLexer->Take();
        TToken More = FLexer->Take();
        if (More.Kind != TToken::tkString) Error(More.Line, "expected a string after '+'");
        Value.Text += More.Text;
      }
      return Value;
    case TToken::tkSymbol:
      if (First.Text == "[") {
        Value.Kind = TLayoutValue::vaSet;
        if (FLexer->Peek().Text == "]") {
          FLexer->Take();
          return Value;
        }
        for (;;) {
          TToken Item = FLexer->Take();
          if (Item.Kind != TToken::tkIdent) Error(Item.Line, "expected a set member");
          Value.Items.push_back(Item.Text);
          TToken Separator = FLexer->Take();
          if (Separator.Text == "]") return Value;
          if (Separator.Text != ",") Error(Separator.Line, "expected ',' or ']' in a set");
        }
      }
      if (First.Text == "{")
        Error(First.Line, "binary data is not supported: name the picture's file instead");
      break;
    case TToken::tkEnd:
      Error(First.Line, "the layout ends in a property");
  }
  Error(First.Line, "expected a value, found '" + First.Text + "'");
}

long long TReader::Integer(const TLayoutValue& Value, long long Min, long long Max) {
  if (Value.Kind != TLayoutValue::vaInteger)
    Error(Value.Line, "expected a number, found '" + Value.Text + "'");
  if (Value.Integer < Min || Value.Integer > Max)
    Error(Value.Line, std::to_string(Value.Integer) + " is out of range " + std::to_string(Min) +
                          ".." + std::to_string(Max));
  return Value.Integer;
}

bool TReader::Bool(const TLayoutValue& Value) { return Enum(Value, {"False", "True"}) == 1; }

const std::string& TReader::String(const TLayoutValue& Value) {
  if (Value.Kind != TLayoutValue::vaString) Error(Value.Line, "expected a quoted string");
  return Value.Text;
}

int TReader::Enum(const TLayoutValue& Value, std::initializer_list<const char*> Names) {
  if (Value.Kind == TLayoutValue::vaIdent) {
    int Index = 0;
    for (const char* Name : Names) {
      if (Value.Text == Name) return Index;
      ++Index;
    }
  }
  std::string Allowed;
  for (const char* Name : Names) Allowed += (Allowed.empty() ? "" : ", ") + std::string(Name);
  Error(Value.Line, "expected one of " + Allowed + ", found '" + Value.Text + "'");
}

unsigned TReader::Set(const TLayoutValue& Value, std::initializer_list<const char*> Names) {
  if (Value.Kind != TLayoutValue::vaSet) Error(Value.Line, "expected a set [...]");
  unsigned Bits = 0;
  for (const std::string& Item : Value.Items) {
    TLayoutValue Member{TLayoutValue::vaIdent, Value.Line, 0, Item, {}};
    Bits |= 1u << Enum(Member, Names);
  }
  return Bits;
}

TColor TReader::Color(const TLayoutValue& Value) {
  struct TNamedColor {
    const char* Name;
    TColor Color;
  };
  static const TNamedColor kColors[] = {{"clBlack", clBlack},   {"clWhite", clWhite},
                                        {"clRed", clRed},       {"clBtnFace", clBtnFace},
                                        {"clWindow", clWindow}, {"clWindowText", clWindowText}};
  if (Value.Kind == TLayoutValue::vaInteger)
    return static_cast<TColor>(Integer(Value, 0, 0xFFFFFFFFLL));
  if (Value.Kind == TLayoutValue::vaIdent)
    for (const TNamedColor& C : kColors)
      if (Value.Text == C.Name) return C.Color;
  Error(Value.Line, "unknown colour '" + Value.Text + "'");
}

const std::string& TReader::ResourceName(const TLayoutValue& Value) {
  const std::string& Name = String(Value);
  if (!FResources.FindHead(Name).Head.data())
    Error(Value.Line, "picture file " + FResources.Describe(Name) + " not found");
  return Name;
}

TBytes TReader::Resource(const TLayoutValue& Value) { return FResources.Find(ResourceName(Value)); }

// A picture of lasting resources takes its size from its header here and its rows when it is
// first drawn, so that one never drawn is never unpacked.
void TReader::ReadPicture(TBitmap& Into, const TLayoutValue& Value, const TControl& Owner) {
  const std::string& Name = ResourceName(Value);
  try {
    if (FResources.Lasting())
      Into.LoadFromResource(FResources, Name);
    else
      Into.LoadFromBytes(FResources.Find(Name));
  } catch (const EInvalidGraphic& E) {
    Error(Value.Line, FResources.Describe(Value.Text) + ": " + E.Message());
  }
  if (FCheckPictureSizes && (Into.Width() != Owner.Width() || Into.Height() != Owner.Height()))
    Error(Value.Line, FResources.Describe(Value.Text) + " is " + std::to_string(Into.Width()) +
                          " x " + std::to_string(Into.Height()) + ", but " + Owner.Name() + " is " +
                          std::to_string(Owner.Width()) + " x " + std::to_string(Owner.Height()));
  const std::string Double = DoubleSizeName(Value.Text);
  Into.SetDoubleSizeSource(&FResources, Double);
  if (FCheckPictureSizes) CheckDoubleSize(Double, Value.Line, Owner);
}

// pictures/name.bmp is drawn at twice the size as pictures/2x/name.bmp.
std::string TReader::DoubleSizeName(const std::string& Name) {
  const std::size_t Slash = Name.find_last_of('/');
  return Slash == std::string::npos ? "2x/" + Name
                                    : Name.substr(0, Slash + 1) + "2x/" + Name.substr(Slash + 1);
}

// A double-size picture is optional, but one that is there must be twice its control's size.
void TReader::CheckDoubleSize(const std::string& Name, int Line, const TControl& Owner) {
  const TResourceSource::THead Head = FResources.FindHead(Name);
  if (!Head.Head.data()) {
    if (FObserver) FObserver->NoDoubleSize(*this, Line, Name, Owner);
    return;
  }
  TBmpLayout Layout;
  try {
    Layout = ParseBmpHeader(Head.Head, Head.Size);
  } catch (const EInvalidGraphic& E) {
    Error(Line, FResources.Describe(Name) + ": " + E.Message());
  }
  if (Layout.Width != 2 * Owner.Width() || Layout.Height != 2 * Owner.Height())
    Error(Line, FResources.Describe(Name) + " is " + std::to_string(Layout.Width) + " x " +
                    std::to_string(Layout.Height) + ", but twice " + Owner.Name() + " is " +
                    std::to_string(2 * Owner.Width()) + " x " + std::to_string(2 * Owner.Height()));
}

// At run time only the icon's directory is read: its images are decoded when a window system
// shows them. The check decodes each, so that one that would not decode fails the build.
void TReader::ReadIcon(TIcon& Into, const TLayoutValue& Value) {
  const TBytes Data = Resource(Value);
  try {
    if (FResources.Lasting())
      Into.LoadFromLastingBytes(Data);
    else
      Into.LoadFromBytes(Data);
    if (FCheckPictureSizes)
      for (const TIconEntry& Image : Into.Images())
        DecodeIconRows(Image, [](const std::uint32_t*) {});
  } catch (const EInvalidGraphic& E) {
    Error(Value.Line, FResources.Describe(Value.Text) + ": " + E.Message());
  }
  if (!FCheckPictureSizes) return;
  // Each size the shell shows an icon at, from 16 (100 %) to 256 (Explorer's large views).
  std::string Missing;
  for (const int Size : {16, 20, 24, 32, 40, 48, 64, 256})
    if (!Into.Find(Size)) Missing += " " + std::to_string(Size);
  if (!Missing.empty())
    Error(Value.Line, FResources.Describe(Value.Text) + " has no image of" + Missing + " pixels");
}

TMouseEvent TReader::MouseEvent(const TLayoutValue& Value) {
  if (Value.Kind != TLayoutValue::vaIdent) Error(Value.Line, "expected a method name");
  const TMethodInfo* Method = FRoot->FindMethod(Value.Text);
  if (!Method) Error(Value.Line, FRoot->ClassName() + std::string(" has no method ") + Value.Text);
  return {FRoot, Method->Code};
}

}  // namespace vcl

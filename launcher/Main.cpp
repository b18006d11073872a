#include "launcher/Main.h"

#include "vcl/Application.h"

using namespace vcl;

TForm1* Form1 = nullptr;

namespace {

template <auto Member>
void SetField(TForm& Form, TComponent* Component) {
  using TField =
      std::remove_pointer_t<std::remove_reference_t<decltype(static_cast<TForm1&>(Form).*Member)>>;
  static_cast<TForm1&>(Form).*Member = static_cast<TField*>(Component);
}

const TFieldInfo kFields[] = {
    {"Image1", &TImage::Info, SetField<&TForm1::Image1>},
    {"Image2", &TImage::Info, SetField<&TForm1::Image2>},
    {"BmpBtn1", &TBmpBtn::Info, SetField<&TForm1::BmpBtn1>},
    {"BmpBtn2", &TBmpBtn::Info, SetField<&TForm1::BmpBtn2>},
    {"BmpBtn3", &TBmpBtn::Info, SetField<&TForm1::BmpBtn3>},
    {"BmpBtn4", &TBmpBtn::Info, SetField<&TForm1::BmpBtn4>},
    {"BmpBtn5", &TBmpBtn::Info, SetField<&TForm1::BmpBtn5>},
};

const TMethodInfo kMethods[] = {
    {"BmpBtn1MouseUp", MouseMethod<TForm1, &TForm1::BmpBtn1MouseUp>()},
    {"BmpBtn2MouseUp", MouseMethod<TForm1, &TForm1::BmpBtn2MouseUp>()},
    {"BmpBtn3MouseUp", MouseMethod<TForm1, &TForm1::BmpBtn3MouseUp>()},
    {"BmpBtn4MouseUp", MouseMethod<TForm1, &TForm1::BmpBtn4MouseUp>()},
    {"BmpBtn5MouseUp", MouseMethod<TForm1, &TForm1::BmpBtn5MouseUp>()},
};

}  // namespace

const TClassInfo TForm1::Info{"TForm1", &TForm::Info, nullptr, 0, nullptr};

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

std::span<const TFieldInfo> TForm1::PublishedFields() const { return kFields; }
std::span<const TMethodInfo> TForm1::PublishedMethods() const { return kMethods; }

void TForm1::RunButton(TObject* Sender) {
  auto* Button = static_cast<TBmpBtn*>(Sender);
  if (Button->FuncId == ssExeFile && !Button->File.empty()) {
    Application->StartProgram(Button->File);
  } else if (Button->FuncId == ssExitAp) {
    Close();
  }
}

void TForm1::BmpBtn1MouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  RunButton(Sender);
}
void TForm1::BmpBtn2MouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  RunButton(Sender);
}
void TForm1::BmpBtn3MouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  RunButton(Sender);
}
void TForm1::BmpBtn4MouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  RunButton(Sender);
}

// The CE edition's installer needs the desktop's sync software: ask first, then start it
// whatever the button's function code.
void TForm1::BmpBtn5MouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  const int Answer = Application->MessageBox(
      "Before installing, please make sure if Active Sync software is already installed.",
      "Warning", MB_OKCANCEL);
  if (Answer == IDOK) Application->StartProgram(static_cast<TBmpBtn*>(Sender)->File);
}

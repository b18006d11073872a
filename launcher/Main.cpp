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

// The default layout names a handler for each of its buttons; all are the one rule.
const TMouseEvent::TCode kRule = MouseMethod<TForm1, &TForm1::ButtonMouseUp>();
const TMethodInfo kMethods[] = {
    {"ButtonMouseUp", kRule},  {"BmpBtn1MouseUp", kRule}, {"BmpBtn2MouseUp", kRule},
    {"BmpBtn3MouseUp", kRule}, {"BmpBtn4MouseUp", kRule}, {"BmpBtn5MouseUp", kRule},
};

const TClassInfo* const kControlClasses[] = {&TImage::Info, &TBmpBtn::Info};

}  // namespace

const TClassInfo TForm1::Info{"TForm1", &TForm::Info, nullptr, 0, nullptr};

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

std::span<const TFieldInfo> TForm1::PublishedFields() const { return kFields; }
std::span<const TMethodInfo> TForm1::PublishedMethods() const { return kMethods; }
std::span<const TClassInfo* const> TForm1::ControlClasses() const { return kControlClasses; }

std::vector<TBmpBtn*> TForm1::Buttons() const {
  std::vector<TBmpBtn*> Result;
  for (int I = 0; I < ControlCount(); ++I)
    if (auto* Button = dynamic_cast<TBmpBtn*>(Controls(I))) Result.push_back(Button);
  return Result;
}

void TForm1::Loaded() {
  TForm::Loaded();
  for (TBmpBtn* Button : Buttons())
    if (!Button->OnMouseUp) Button->OnMouseUp = {this, kRule};
}

void TForm1::ButtonMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  auto* Button = static_cast<TBmpBtn*>(Sender);
  if (!Button->Confirm.empty() &&
      Application->MessageBox(Button->Confirm, Button->ConfirmCaption, MB_OKCANCEL) != IDOK)
    return;
  if (Button->FuncId == ssExeFile && !Button->File.empty()) {
    Application->StartProgram(Button->File);
  } else if (Button->FuncId == ssOpenFile && !Button->File.empty()) {
    Application->OpenDocument(Button->File);
  } else if (Button->FuncId == ssExitAp) {
    Close();
  }
}

#include "controls/BmpBtn.h"

#include "vcl/Streaming.h"

using namespace vcl;

namespace {

TBmpBtn& AsButton(TObject& I) { return static_cast<TBmpBtn&>(I); }

// Stored in this order, after the inherited bounds and hint.
const TPropInfo kBmpBtnProps[] = {
    {"Caption",
     [](TObject& I, TReader& R, const TLayoutValue& V) { AsButton(I).Caption = R.String(V); }},
    {"File", [](TObject& I, TReader& R, const TLayoutValue& V) { AsButton(I).File = R.String(V); }},
    {"bmpNormal",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       R.ReadPicture(*AsButton(I).GetNorBitMap(), V, AsButton(I));
     }},
    {"bmpMoveOn",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       R.ReadPicture(*AsButton(I).GetMovBitMap(), V, AsButton(I));
     }},
    {"bmpPress",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       R.ReadPicture(*AsButton(I).GetPreBitMap(), V, AsButton(I));
     }},
    {"State",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsButton(I).SetState(
           static_cast<TBtnStateEnum>(R.Enum(V, {"ssNull", "ssNormal", "ssMoveOn", "ssPress"})));
     }},
    {"FuncId",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsButton(I).FuncId =
           static_cast<TBtnFuncId>(R.Enum(V, {"ssNotThing", "ssExeFile", "ssExitAp"}));
     }},
    {"OnMouseUp", [](TObject& I, TReader& R,
                     const TLayoutValue& V) { AsButton(I).OnMouseUp = R.MouseEvent(V); }},
};

}  // namespace

const TClassInfo TBmpBtn::Info =
    MakeClassInfo("TBmpBtn", &TGraphicControl::Info, kBmpBtnProps, CreateInstance<TBmpBtn>);

TBmpBtn::TBmpBtn(TComponent* Owner)
    : TGraphicControl(Owner),
      FNorBitMap(new TBitmap),
      FMovBitMap(new TBitmap),
      FPreBitMap(new TBitmap) {
  FState = ssNull;
  // Empty pictures leave the control in ssNull; its default size is then 100 x 100, in which
  // it paints the placeholder box.
  SetNorBitMap(nullptr);
  SetMovBitMap(nullptr);
  SetPreBitMap(nullptr);
  SetHeight(100);
  SetWidth(100);
}

TBmpBtn::~TBmpBtn() {
  delete FNorBitMap;
  delete FMovBitMap;
  delete FPreBitMap;
}

void TBmpBtn::SetNorBitMap(const TBitmap* Image) {
  FNorBitMap->Assign(Image);
  SetWidth(FNorBitMap->Width());
  SetHeight(FNorBitMap->Height());
  Canvas()->Draw(0, 0, *FNorBitMap);
  FState = ssNormal;
  Paint();
}

void TBmpBtn::SetMovBitMap(const TBitmap* Image) { FMovBitMap->Assign(Image); }

void TBmpBtn::SetPreBitMap(const TBitmap* Image) { FPreBitMap->Assign(Image); }

void TBmpBtn::SetState(TBtnStateEnum Value) {
  FState = Value;
  Paint();
}

void TBmpBtn::PaintPicture(const TBitmap& Picture) {
  if (Picture.Empty())
    FState = ssNull;
  else
    Canvas()->Draw(0, 0, Picture);
}

void TBmpBtn::Paint() {
  switch (FState) {
    case ssNull:
      DrawNull();
      break;
    case ssNormal:
      PaintPicture(*FNorBitMap);
      break;
    case ssMoveOn:
      PaintPicture(*FMovBitMap);
      break;
    case ssPress:
      PaintPicture(*FPreBitMap);
      break;
    default:
      break;  // a state outside the four paints nothing
  }
}

void TBmpBtn::DrawNull() {
  Canvas()->Pen.Color = clRed;
  Canvas()->Rectangle(0, 0, Width(), Height());
}

void TBmpBtn::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      CBtnDown(TWMMouse::From(Message));
      break;
    case WM_LBUTTONUP:
      CBtnUp(TWMMouse::From(Message));
      break;
    case WM_LBUTTONDBLCLK:
      CBtnDbl(TWMMouse::From(Message));
      break;
    case CM_MOUSEENTER:
      CBtnEnter(Message);
      break;
    case CM_MOUSELEAVE:
      CBtnLeave(Message);
      break;
    default:
      TGraphicControl::Dispatch(Message);
  }
}

void TBmpBtn::CBtnEnter(TMessage) {
  Canvas()->Draw(0, 0, *FMovBitMap);
  FState = ssMoveOn;
}

void TBmpBtn::CBtnLeave(TMessage) {
  Canvas()->Draw(0, 0, *FNorBitMap);
  FState = ssNormal;
  FDown = false;
}

void TBmpBtn::CBtnDown(TWMMouse) {
  Canvas()->Draw(0, 0, *FPreBitMap);
  FState = ssPress;
  FDown = true;
}

// The pointer-over picture shows again, but State stays as it was (ssPress after a press).
void TBmpBtn::CBtnUp(TWMMouse Message) {
  Canvas()->Draw(0, 0, *FMovBitMap);
  FDown = false;
  if (OnMouseUp) OnMouseUp(this, mbLeft, TShiftState(), Message.XPos, Message.YPos);
}

void TBmpBtn::CBtnDbl(TWMMouse) {}

#include "vcl/Forms.h"

#include <algorithm>
#include <cstring>

#include "vcl/Accessibility.h"
#include "vcl/Application.h"
#include "vcl/Streaming.h"

namespace vcl {

namespace {

TForm& AsForm(TObject& I) { return static_cast<TForm&>(I); }

const TPropInfo kFormProps[] = {
    {"AutoSize",
     [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).SetAutoSize(R.Bool(V)); }},
    {"BorderIcons",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).BorderIcons = R.Set(V, {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
     }},
    {"BorderStyle",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).BorderStyle = static_cast<TFormBorderStyle>(R.Enum(
           V, {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}));
     }},
    {"Caption",
     [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).Caption = R.String(V); }},
    {"ClientWidth",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).SetClientSize(static_cast<int>(R.Integer(V, 0, 16384)), AsForm(I).ClientHeight());
     }},
    {"ClientHeight",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).SetClientSize(AsForm(I).ClientWidth(), static_cast<int>(R.Integer(V, 0, 16384)));
     }},
    {"Color", [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).Color = R.Color(V); }},
    {"Icon", [](TObject& I, TReader& R, const TLayoutValue& V) { R.ReadIcon(AsForm(I).Icon, V); }},
    {"Position",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).Position =
           static_cast<TPosition>(R.Enum(V, {"poDesigned", "poDefault", "poDefaultPosOnly",
                                             "poDefaultSizeOnly", "poScreenCenter"}));
     }},

    // Accepted and ignored: a layout may hold these, and they are checked, but nothing uses them.
    //   Font.*          no text is drawn in the form's font: the hint and the boxes use the
    //                   system's own
    //   PixelsPerInch   the layout is in pixels as designed, and is not scaled
    //   Width, Height   (inherited) the outer size as designed: the client area is what counts
    {"Font.Charset",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).Font.Charset = V.Kind == TLayoutValue::vaInteger
                                    ? static_cast<int>(R.Integer(V, 0, 255))
                                    : R.Enum(V, {"ANSI_CHARSET", "DEFAULT_CHARSET"});
     }},
    {"Font.Color",
     [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).Font.Color = R.Color(V); }},
    {"Font.Height",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).Font.Height = static_cast<int>(R.Integer(V, -1000, 1000));
     }},
    {"Font.Name",
     [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).Font.Name = R.String(V); }},
    {"PixelsPerInch",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).PixelsPerInch = static_cast<int>(R.Integer(V, 1, 10000));
     }},
};

}  // namespace

const TClassInfo TForm::Info = MakeClassInfo("TForm", &TWinControl::Info, kFormProps);

TForm::TForm(TComponent* Owner)
    : TWinControl(Owner),
      FApplication(dynamic_cast<TApplication*>(Owner)),
      FAccessible(std::make_unique<TFormAccessible>(*this)) {}

TForm::~TForm() {
  // The backend lets go of the tree before the controls it reads go.
  if (FShowing) FApplication->Backend().SetAccessibleTree(nullptr);
  // The controls go first, while the surface they may touch still stands.
  DestroyComponents();
  if (FApplication) FApplication->ControlRemoved(*this);
}

const TFieldInfo* TForm::FindField(const std::string& FieldName) const {
  for (const TFieldInfo& F : PublishedFields())
    if (FieldName == F.Name) return &F;
  return nullptr;
}

const TMethodInfo* TForm::FindMethod(const std::string& MethodName) const {
  for (const TMethodInfo& M : PublishedMethods())
    if (MethodName == M.Name) return &M;
  return nullptr;
}

void TForm::SetAutoSize(bool Value) {
  FAutoSize = Value;
  if (FAutoSize) FitClientToControls();
}

void TForm::SetClientSize(int Width, int Height) {
  if (Width == FClientWidth && Height == FClientHeight) return;
  // The same bound as the layout's ClientWidth and ClientHeight, which AutoSize would pass by
  // with a control far out.
  constexpr int kMaxSide = 16384;
  if (Width < 0 || Height < 0 || Width > kMaxSide || Height > kMaxSide)
    throw EInvalidOperation("a client area of " + std::to_string(Width) + " x " +
                            std::to_string(Height) + " is too large: at most " +
                            std::to_string(kMaxSide) + " a side");
  TFramebuffer Old = std::move(FFrame);
  FFrame = TFramebuffer(Width, Height);
  FClientWidth = Width;
  FClientHeight = Height;
  FillFrame(FFrame, ClientRect(), ColorToRGB(Color));
  // Keep what was drawn where the old and new areas meet. An area of no width has no pixels at
  // all, not even a row to copy from.
  const int KeepWidth = std::min(Old.Width, Width);
  const int KeepHeight = KeepWidth > 0 ? std::min(Old.Height, Height) : 0;
  for (int Y = 0; Y < KeepHeight; ++Y)
    std::memcpy(FFrame.At(0, Y), Old.At(0, Y), static_cast<size_t>(KeepWidth) * 3);
}

void TForm::FitClientToControls() {
  int Right = 0;
  int Bottom = 0;
  for (int I = 0; I < ControlCount(); ++I) {
    const TRect B = Controls(I)->BoundsRect();
    Right = std::max(Right, B.Right);
    Bottom = std::max(Bottom, B.Bottom);
  }
  SetClientSize(Right, Bottom);
}

void TForm::ControlBoundsChanged(TControl&) {
  if (FAutoSize) FitClientToControls();
}

void TForm::ControlRemoved(TControl& Control) {
  if (FApplication) FApplication->ControlRemoved(Control);
}

TColor TForm::ColorToRGB(TColor C) {
  if (!(C & 0x80000000u)) return C;
  const int Index = static_cast<int>(C & 0xFF);
  return FApplication ? FApplication->Backend().SysColor(Index) : DefaultSysColor(Index);
}

TWindowSettings TForm::WindowSettings() const {
  TWindowSettings S;
  S.Title = Caption;
  S.ClientWidth = FClientWidth;
  S.ClientHeight = FClientHeight;
  S.IconWidth = Icon.Width();
  S.IconHeight = Icon.Height();
  S.IconArgb = Icon.Pixels();

  auto Has = [this](TBorderIcon I) { return (BorderIcons & (1u << I)) != 0; };
  S.Caption = BorderStyle != bsNone;
  S.SystemMenu = S.Caption && Has(biSystemMenu);
  // Dialog and tool windows have neither box, and neither shows without the window menu.
  const bool Boxes = S.SystemMenu && (BorderStyle == bsSingle || BorderStyle == bsSizeable);
  S.MinimizeBox = Boxes && Has(biMinimize);
  S.MaximizeBox = Boxes && Has(biMaximize);
  switch (BorderStyle) {
    case bsNone:
      S.Frame = wfNone;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      S.Frame = wfSizeable;
      break;
    default:
      S.Frame = wfThin;
  }
  // The default positions are the designed one: this class library has no cascade of its own.
  S.Centred = Position == poScreenCenter;
  S.Position = {Left(), Top()};
  return S;
}

void TForm::Show() {
  if (FShowing) return;
  if (!FApplication) throw EInvalidOperation("Form '" + Name() + "' has no application");
  TBackend& Backend = FApplication->Backend();
  Backend.OpenWindow(WindowSettings(), *FApplication);
  FShowing = true;
  Repaint(ClientRect());
  Backend.SetAccessibleTree(FAccessible.get());
}

void TForm::Close() {
  if (!FShowing) return;
  FShowing = false;
  TBackend& Backend = FApplication->Backend();
  Backend.HideHint();
  Backend.SetAccessibleTree(nullptr);
  Backend.CloseWindow();
  if (FApplication->MainForm() == this) FApplication->Terminate();
}

void TForm::Repaint(const TRect& Rect) {
  const TRect Area = Rect.Intersect(ClientRect());
  // The whole frame is painted again (it is small), so that controls overlapping each other stay
  // right everywhere; only the asked-for area is presented, once.
  {
    TScopedValue Painting(FPainting, true);
    FillFrame(FFrame, ClientRect(), ColorToRGB(Color));
    for (int I = 0; I < ControlCount(); ++I)
      if (Controls(I)->Visible()) Controls(I)->Paint();
  }
  FInvalid = {};
  if (FShowing && !Area.IsEmpty()) FApplication->Backend().Present(FFrame, Area);
}

void TForm::SurfaceChanged(const TRect& Rect) {
  if (!FPainting && FShowing) FApplication->Backend().Present(FFrame, Rect);
}

void TForm::InvalidateRect(const TRect& Rect) {
  FInvalid = FInvalid.Union(Rect.Intersect(ClientRect()));
}

void TForm::RepaintInvalidated() {
  if (!FInvalid.IsEmpty()) Repaint(FInvalid);
}

}  // namespace vcl

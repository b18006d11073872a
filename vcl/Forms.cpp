#include "vcl/Forms.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <utility>

#include "vcl/Properties.h"

namespace vcl {

namespace {

TForm& AsForm(TObject& I) { return static_cast<TForm&>(I); }

// Memory runs out at a large scale first (the frame alone is 123 MB at 960 dpi): the error says
// what could not be done, and at what scale.
template <class TDraw>
void DrawAtScale(TScale Scale, TDraw Draw) {
  try {
    Draw();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Not enough memory to draw the window at " + std::to_string(Scale.Dpi) +
                       " dpi");
  }
}

const TPropInfo kFormProps[] = {
    {"AutoSize", [](TObject& I, TPropertyReader& R,
                    const TLayoutValue& V) { AsForm(I).SetAutoSize(R.Bool(V)); }},
    {"BorderIcons",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsForm(I).BorderIcons = R.Set(V, {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
     }},
    {"BorderStyle",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsForm(I).BorderStyle = static_cast<TFormBorderStyle>(R.Enum(
           V, {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}));
     }},
    {"Caption", [](TObject& I, TPropertyReader& R,
                   const TLayoutValue& V) { AsForm(I).Caption = R.String(V); }},
    {"ClientWidth",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsForm(I).SetClientSize(static_cast<int>(R.Integer(V, 0, 16384)), AsForm(I).ClientHeight());
     }},
    {"ClientHeight",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsForm(I).SetClientSize(AsForm(I).ClientWidth(), static_cast<int>(R.Integer(V, 0, 16384)));
     }},
    {"Color",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) { AsForm(I).Color = R.Color(V); }},
    {"Icon",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) { R.ReadIcon(AsForm(I).Icon, V); }},
    {"Position",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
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
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsForm(I).Font.Charset = V.Kind == TLayoutValue::vaInteger
                                    ? static_cast<int>(R.Integer(V, 0, 255))
                                    : R.Enum(V, {"ANSI_CHARSET", "DEFAULT_CHARSET"});
     }},
    {"Font.Color", [](TObject& I, TPropertyReader& R,
                      const TLayoutValue& V) { AsForm(I).Font.Color = R.Color(V); }},
    {"Font.Height",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsForm(I).Font.Height = static_cast<int>(R.Integer(V, -1000, 1000));
     }},
    {"Font.Name", [](TObject& I, TPropertyReader& R,
                     const TLayoutValue& V) { AsForm(I).Font.Name = R.String(V); }},
    {"PixelsPerInch",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsForm(I).PixelsPerInch = static_cast<int>(R.Integer(V, 1, 10000));
     }},
};

}  // namespace

const TClassInfo TForm::Info = MakeClassInfo("TForm", &TWinControl::Info, kFormProps);

TForm::TForm(TComponent* Owner) : TWinControl(Owner), FHost(dynamic_cast<TFormHost*>(Owner)) {}

TForm::~TForm() {
  // The backend lets go of the tree before the controls it reads go.
  if (FShowing) FBackend->SetAccessibleTree(nullptr);
  // The controls go first, while the surface they may touch still stands.
  DestroyComponents();
  if (FHost) FHost->ControlRemoved(*this);
}

const TFieldInfo* TForm::FindField(const std::string& FieldName) const {
  for (const TFieldInfo& F : PublishedFields())
    if (FieldName == F.Name) return &F;
  return nullptr;
}

const TClassInfo* TForm::FindControlClass(const std::string& ClassName) const {
  for (const TClassInfo* Class : ControlClasses())
    if (ClassName == Class->Name) return Class;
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
  FClientWidth = Width;
  FClientHeight = Height;
  ClipInvalid();
  if (!FFrameMade) return;  // it will be made at the size that holds then
  TFramebuffer Old = std::move(FFrame);
  const TRect Device = DeviceClientRect();
  FFrame = TFramebuffer(Device.Width(), Device.Height());
  FOnScreen = false;
  FillFrame(FFrame, Device, ColorToRGB(Color));
  // Keep what was drawn where the old and new areas meet. An area of no width has no pixels at
  // all, not even a row to copy from.
  const int KeepWidth = std::min(Old.Width, FFrame.Width);
  const int KeepHeight = KeepWidth > 0 ? std::min(Old.Height, FFrame.Height) : 0;
  for (int Y = 0; Y < KeepHeight; ++Y)
    std::memcpy(FFrame.At(0, Y), Old.At(0, Y),
                static_cast<size_t>(KeepWidth) * TFramebuffer::PixelBytes);
}

// Where the window is open and its backend lets the core draw into the screen's memory, the frame
// is that memory; otherwise it has pixels of its own.
void TForm::MakeFrame() {
  FFrameMade = true;
  const TScreenMemory Screen = FShowing ? FBackend->ScreenMemory() : TScreenMemory{};
  FOnScreen = Screen.Pixels != nullptr;
  const TRect Device = DeviceClientRect();
  DrawAtScale(FScale, [&] {
    FFrame = FOnScreen ? TFramebuffer(Device.Width(), Device.Height(), Screen.Pixels, Screen.Stride)
                       : TFramebuffer(Device.Width(), Device.Height());
  });
}

void TForm::SetScale(TScale Value) {
  if (Value == FScale) return;
  FScale = Value;
  FPrepareOrder.clear();  // what they made ready was for the old scale
  FPrepareLeft = -1;
  if (!FFrameMade) return;  // it will be made at the scale that holds then
  FFrame = {};
  FFrameMade = FOnScreen = false;
  if (!FShowing) return;
  const TRect Device = DeviceClientRect();
  DrawAtScale(FScale, [&] { FBackend->ResizeClient({Device.Width(), Device.Height()}); });
  MakeFrame();
  Repaint(ClientRect());
}

TFramebuffer* TForm::Surface() {
  // While the layout is read, the frame stays empty and drawings clip to nothing: the form is
  // painted whole when it is shown.
  if (!FFrameMade && !Loading()) MakeFrame();
  AwaitScreenRead();
  return &FFrame;
}

TRect TForm::SurfaceClip() { return FPainting ? FPaintArea : FFrame.Bounds(); }

void TForm::AwaitScreenRead() {
  if (FOnScreen) FBackend->AwaitScreenRead();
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
  if (FActiveControl == &Control) FActiveControl = nullptr;
  FPrepareOrder.clear();  // it may be among them
  if (FHost) FHost->ControlRemoved(Control);
}

TColor TForm::ColorToRGB(TColor C) {
  if (!(C & 0x80000000u)) return C;
  const int Index = static_cast<int>(C & 0xFF);
  return FBackend ? FBackend->SysColor(Index) : DefaultSysColor(Index);
}

TWindowSettings TForm::WindowSettings() const {
  TWindowSettings S;
  S.Title = Caption;
  const TRect Device = DeviceClientRect();
  S.ClientWidth = Device.Width();
  S.ClientHeight = Device.Height();
  S.Icon = Icon;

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
  S.Position = {FScale.ToDevice(Left()), FScale.ToDevice(Top())};
  return S;
}

void TForm::Show() {
  if (FShowing) return;
  if (!FBackend) throw EInvalidOperation("Form '" + Name() + "' has no window system");
  if (!FActiveControl) {
    const std::vector<TControl*> Order = TabOrderList();
    if (!Order.empty()) SetActiveControl(Order.front());
  }
  TBackend& Backend = *FBackend;
  const TScale Opening = ScaleForDpi(Backend.ScreenDpi());
  const bool Rescaled = Opening != FScale;
  FScale = Opening;
  if (Rescaled) {
    FPrepareOrder.clear();
    FPrepareLeft = -1;
  }
  DrawAtScale(FScale, [&] { Backend.OpenWindow(WindowSettings(), *FEvents); });
  FShowing = true;
  if (!FFrameMade || Rescaled || Backend.ScreenMemory().Pixels) MakeFrame();
  Repaint(ClientRect());
  Backend.SetAccessibleTree(FAccessibleTree);
  if (FHost) FHost->FormShown(*this);
}

void TForm::Close() {
  if (!FShowing) return;
  FShowing = false;
  // The screen's memory goes with the window; a drawing after this makes a frame of its own.
  if (FOnScreen) {
    FFrame = {};
    FFrameMade = FOnScreen = false;
  }
  FBackend->SetAccessibleTree(nullptr);
  FBackend->CloseWindow();
  if (FHost) FHost->FormClosed(*this);
}

void TForm::Repaint(const TRect& Rect) {
  if (!FFrameMade) MakeFrame();
  const TRect Area = Rect.Intersect(ClientRect());
  if (Area.IsEmpty()) return;
  const TRect DeviceArea = ToDevice(Area);
  // Only what meets Area is painted, clipped to it, so controls overlapping each other stay right
  // there; Area is presented once. What lies under an opaque control that holds all of Area is
  // covered whole by it, and is not painted first.
  // Otherwise the background is filled only around the opaque control that covers most of it
  // (the backdrop, at the first paint).
  int First = 0;
  TRect Covered;
  for (int I = ControlCount() - 1; I >= 0 && First == 0; --I) {
    const TControl* Control = Controls(I);
    if (!Control->Visible() || !Control->Opaque()) continue;
    const TRect Part = Control->BoundsRect().Intersect(Area);
    if (Part == Area) First = I;
    if (Part.Width() * Part.Height() > Covered.Width() * Covered.Height()) Covered = Part;
  }
  DrawAtScale(FScale, [&] {
    AwaitScreenRead();
    TScopedValue Painting(FPainting, true);
    TScopedValue Clip(FPaintArea, DeviceArea);
    if (First == 0) {
      const TRect Bands[] = {{Area.Left, Area.Top, Area.Right, Covered.Top},
                             {Area.Left, Covered.Bottom, Area.Right, Area.Bottom},
                             {Area.Left, Covered.Top, Covered.Left, Covered.Bottom},
                             {Covered.Right, Covered.Top, Area.Right, Covered.Bottom}};
      if (Covered.IsEmpty()) {
        FillFrame(FFrame, DeviceArea, ColorToRGB(Color));
      } else {
        for (const TRect& Band : Bands)
          if (!Band.IsEmpty()) FillFrame(FFrame, ToDevice(Band), ColorToRGB(Color));
      }
    }
    for (int I = First; I < ControlCount(); ++I) {
      TControl* Control = Controls(I);
      if (Control->Visible() && !Control->BoundsRect().Intersect(Area).IsEmpty()) Control->Paint();
    }
  });
  // What Area held is painted; the rest is still to paint.
  int Kept = 0;
  for (int I = 0; I < FInvalidCount; ++I)
    if (FInvalid[I].Intersect(Area) != FInvalid[I]) FInvalid[Kept++] = FInvalid[I];
  FInvalidCount = Kept;
  if (FShowing) FBackend->Present(FFrame, DeviceArea);
}

void TForm::Exposed(const TRect& Area) {
  if (!FFrameMade) MakeFrame();
  Update();
  const TRect Shown = Area.Intersect(DeviceClientRect());
  if (FShowing && !Shown.IsEmpty()) FBackend->Present(FFrame, Shown);
}

void TForm::SurfaceChanged(const TRect& Rect) {
  if (!FPainting && FShowing) FBackend->Present(FFrame, Rect);
}

void TForm::InvalidateRect(const TRect& Rect) {
  TRect Added = Rect.Intersect(ClientRect());
  if (Added.IsEmpty()) return;
  // Each that overlaps it joins it, until none does; with no room left, all become one.
  for (int I = 0; I < FInvalidCount;) {
    if (FInvalid[I].Intersect(Added).IsEmpty() && FInvalidCount < kInvalidRects) {
      ++I;
      continue;
    }
    Added = Added.Union(FInvalid[I]);
    FInvalid[I] = FInvalid[--FInvalidCount];
    I = 0;
  }
  FInvalid[FInvalidCount++] = Added;
}

void TForm::ClipInvalid() {
  const std::array<TRect, kInvalidRects> Was = FInvalid;
  const int Count = std::exchange(FInvalidCount, 0);
  for (int I = 0; I < Count; ++I) InvalidateRect(Was[I]);
}

// While the layout is read nothing is painted: the form is painted whole when it is shown.
void TForm::Update() {
  if (Loading()) return;
  // Each is painted apart; a paint marks nothing new.
  const std::array<TRect, kInvalidRects> Marked = FInvalid;
  const int Count = std::exchange(FInvalidCount, 0);
  for (int I = 0; I < Count; ++I) Repaint(Marked[I]);
}

bool TForm::PrepareNext(TPoint Near) {
  if (FPrepareLeft < 0) {
    const TRect Device = DeviceClientRect();
    FPrepareLeft = std::intptr_t{Device.Width()} * Device.Height() * TFramebuffer::PixelBytes / 2;
  }
  if (FPrepareOrder.empty()) {
    for (int I = 0; I < ControlCount(); ++I)
      if (Controls(I)->Visible()) FPrepareOrder.push_back(Controls(I));
    // How far the point is outside a control, squared; ties keep creation order.
    auto Distance = [Near](const TControl* C) {
      const TRect B = C->DeviceBounds();
      const std::int64_t DX = std::max({B.Left - Near.X, 0, Near.X - (B.Right - 1)});
      const std::int64_t DY = std::max({B.Top - Near.Y, 0, Near.Y - (B.Bottom - 1)});
      return DX * DX + DY * DY;
    };
    std::stable_sort(
        FPrepareOrder.begin(), FPrepareOrder.end(),
        [&](const TControl* A, const TControl* B) { return Distance(A) < Distance(B); });
    FPrepareFrom = 0;
  }
  for (; FPrepareFrom < FPrepareOrder.size(); ++FPrepareFrom) {
    // CM_PREPARE: WParam the bytes it may keep; Result those it kept, 0 for nothing made.
    const LRESULT Kept =
        FPrepareOrder[FPrepareFrom]->Perform(CM_PREPARE, static_cast<WPARAM>(FPrepareLeft));
    if (Kept > 0) {
      FPrepareLeft -= std::min<std::intptr_t>(Kept, FPrepareLeft);
      ++FPrepareFrom;
      return true;
    }
  }
  return false;
}

namespace {

auto TabKey(const TControl* C) {
  return std::tuple(C->TabOrder < 0 ? INT_MAX : C->TabOrder, C->Top(), C->Left());
}

}  // namespace

std::vector<TControl*> TForm::TabOrderList() const {
  auto Before = [](const TControl* A, const TControl* B) { return TabKey(A) < TabKey(B); };
  // Each goes in after those that sort level with it, so that ties keep creation order.
  std::vector<TControl*> Order;
  for (int I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (C->TabStop && C->Visible())
      Order.insert(std::upper_bound(Order.begin(), Order.end(), C, Before), C);
  }
  return Order;
}

bool TForm::TabsBefore(const TControl& A, const TControl& B) const {
  if (TabKey(&A) != TabKey(&B)) return TabKey(&A) < TabKey(&B);
  for (int I = 0; I < ControlCount(); ++I) {  // level: the one made first
    if (Controls(I) == &A) return &A != &B;
    if (Controls(I) == &B) return false;
  }
  return false;
}

void TForm::SetActiveControl(TControl* Control) {
  if (Control == FActiveControl) return;
  TControl* Old = std::exchange(FActiveControl, Control);
  if (Old) Old->Perform(CM_EXIT);
  if (Control) Control->Perform(CM_ENTER);
  if (OnActiveControlChange) OnActiveControlChange(this);
}

void TForm::SelectNext(bool GoForward) {
  const std::vector<TControl*> Order = TabOrderList();
  if (Order.empty()) return;
  const auto Count = static_cast<std::ptrdiff_t>(Order.size());
  const std::ptrdiff_t At = std::find(Order.begin(), Order.end(), FActiveControl) - Order.begin();
  std::ptrdiff_t Next;
  if (At == Count)  // none focused yet
    Next = GoForward ? 0 : Count - 1;
  else
    Next = (At + (GoForward ? 1 : Count - 1)) % Count;
  SetActiveControl(Order[static_cast<size_t>(Next)]);
}

void TForm::ShowFocusCue() {
  if (FFocusCueVisible) return;
  FFocusCueVisible = true;
  if (FActiveControl) FActiveControl->Perform(WM_UPDATEUISTATE);
}

void TForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
      KeyDown(Message);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_KILLFOCUS:
      if (FActiveControl) FActiveControl->Dispatch(Message);
      break;
    default:
      TWinControl::Dispatch(Message);
  }
}

void TForm::KeyDown(TMessage& Message) {
  ShowFocusCue();
  const bool Shift = FHost && FHost->ShiftState().Contains(ssShift);
  switch (Message.WParam) {
    case VK_TAB:
      SelectNext(!Shift);
      break;
    case VK_RIGHT:
    case VK_DOWN:
      SelectNext(true);
      break;
    case VK_LEFT:
    case VK_UP:
      SelectNext(false);
      break;
    case VK_HOME:
    case VK_END: {
      const std::vector<TControl*> Order = TabOrderList();
      if (!Order.empty())
        SetActiveControl(Message.WParam == VK_HOME ? Order.front() : Order.back());
      break;
    }
    default:
      if (FActiveControl) FActiveControl->Dispatch(Message);
  }
}

}  // namespace vcl

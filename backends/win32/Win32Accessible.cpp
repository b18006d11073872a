// The client area's IAccessible, and the backend's WM_GETOBJECT and events.
#include "backends/win32/Win32Accessible.h"

#include "backends/win32/Win32Backend.h"
#include "backends/win32/Win32Text.h"

namespace vcl {

namespace {

constexpr wchar_t kPress[] = L"Press";

BSTR WideString(const std::string& Utf8) {
  const std::wstring Wide = Widen(Utf8);
  return SysAllocStringLen(Wide.data(), static_cast<UINT>(Wide.size()));
}

// A string result: S_FALSE, with no string, where there is none to give.
HRESULT GiveString(const std::string& Text, BSTR* Out) {
  if (Text.empty()) return S_FALSE;
  *Out = WideString(Text);
  return *Out ? S_OK : E_OUTOFMEMORY;
}

HRESULT GiveId(LONG Id, VARIANT* Out) {
  Out->vt = VT_I4;
  Out->lVal = Id;
  return S_OK;
}

HRESULT GiveNothing(VARIANT* Out) {
  Out->vt = VT_EMPTY;
  return S_FALSE;
}

LONG StatesOf(const TAccessibleStates& S) {
  return (S.Focusable ? STATE_SYSTEM_FOCUSABLE : 0) | (S.Focused ? STATE_SYSTEM_FOCUSED : 0) |
         (S.Hot ? STATE_SYSTEM_HOTTRACKED : 0) | (S.Pressed ? STATE_SYSTEM_PRESSED : 0);
}

}  // namespace

TWin32Accessible::TWin32Accessible(HWND Window, TAccessibleTree& Tree)
    : FWindow(Window), FTree(&Tree) {
  CreateStdAccessibleObject(Window, OBJID_CLIENT, IID_IAccessible,
                            reinterpret_cast<void**>(&FStandard));
}

TWin32Accessible::~TWin32Accessible() { Disconnect(); }

void TWin32Accessible::Disconnect() {
  FTree = nullptr;
  if (FStandard) FStandard->Release();
  FStandard = nullptr;
}

HRESULT TWin32Accessible::QueryInterface(REFIID Iid, void** Object) {
  if (!Object) return E_POINTER;
  if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IDispatch) ||
      IsEqualIID(Iid, IID_IAccessible)) {
    *Object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *Object = nullptr;
  return E_NOINTERFACE;
}

ULONG TWin32Accessible::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&FRefs)); }

ULONG TWin32Accessible::Release() {
  const LONG Refs = InterlockedDecrement(&FRefs);
  if (Refs == 0) delete this;
  return static_cast<ULONG>(Refs);
}

HRESULT TWin32Accessible::GetTypeInfoCount(UINT* Count) {
  *Count = 0;
  return S_OK;
}
HRESULT TWin32Accessible::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT TWin32Accessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}
HRESULT TWin32Accessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                 UINT*) {
  return E_NOTIMPL;
}

HRESULT TWin32Accessible::Resolve(const VARIANT& Id, int& Index) const {
  if (!FTree || !FStandard) return CO_E_OBJNOTCONNECTED;
  if (Id.vt != VT_I4) return E_INVALIDARG;
  if (Id.lVal == CHILDID_SELF) {
    Index = -1;
    return S_OK;
  }
  if (Id.lVal < 1 || Id.lVal > FTree->ChildCount()) return E_INVALIDARG;
  Index = Id.lVal - 1;
  return S_OK;
}

HRESULT TWin32Accessible::get_accParent(IDispatch** Parent) {
  if (!FStandard) return CO_E_OBJNOTCONNECTED;
  return FStandard->get_accParent(Parent);
}

HRESULT TWin32Accessible::get_accChildCount(LONG* Count) {
  if (!FTree) return CO_E_OBJNOTCONNECTED;
  *Count = FTree->ChildCount();
  return S_OK;
}

// The buttons are simple elements: no object of their own, only an id on this one.
HRESULT TWin32Accessible::get_accChild(VARIANT Id, IDispatch** Child) {
  *Child = nullptr;
  int Index;
  if (const HRESULT R = Resolve(Id, Index); FAILED(R)) return R;
  return Index < 0 ? E_INVALIDARG : S_FALSE;
}

HRESULT TWin32Accessible::get_accName(VARIANT Id, BSTR* Name) {
  *Name = nullptr;
  int Index;
  if (const HRESULT R = Resolve(Id, Index); FAILED(R)) return R;
  return GiveString(Index < 0 ? FTree->Name() : FTree->Child(Index).Name, Name);
}

HRESULT TWin32Accessible::get_accValue(VARIANT, BSTR* Value) {
  *Value = nullptr;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT TWin32Accessible::get_accDescription(VARIANT Id, BSTR* Description) {
  *Description = nullptr;
  int Index;
  if (const HRESULT R = Resolve(Id, Index); FAILED(R)) return R;
  return Index < 0 ? S_FALSE : GiveString(FTree->Child(Index).Description, Description);
}

HRESULT TWin32Accessible::get_accRole(VARIANT Id, VARIANT* Role) {
  int Index;
  if (const HRESULT R = Resolve(Id, Index); FAILED(R)) return R;
  return GiveId(Index < 0 ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_PUSHBUTTON, Role);
}

HRESULT TWin32Accessible::get_accState(VARIANT Id, VARIANT* State) {
  int Index;
  if (const HRESULT R = Resolve(Id, Index); FAILED(R)) return R;
  if (Index < 0) return FStandard->get_accState(Id, State);
  // While a modal box is open the window is disabled (the system's box disables its owner),
  // and so are its buttons.
  const LONG Unavailable = IsWindowEnabled(FWindow) ? 0 : STATE_SYSTEM_UNAVAILABLE;
  return GiveId(StatesOf(FTree->States(Index)) | Unavailable, State);
}

HRESULT TWin32Accessible::get_accHelp(VARIANT, BSTR* Help) {
  *Help = nullptr;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT TWin32Accessible::get_accHelpTopic(BSTR* File, VARIANT, LONG* Topic) {
  *File = nullptr;
  *Topic = -1;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT TWin32Accessible::get_accKeyboardShortcut(VARIANT, BSTR* Shortcut) {
  *Shortcut = nullptr;
  return DISP_E_MEMBERNOTFOUND;
}

// The focused button, or the client area itself while the window has the focus.
HRESULT TWin32Accessible::get_accFocus(VARIANT* Id) {
  if (!FTree) return CO_E_OBJNOTCONNECTED;
  for (int I = 0; I < FTree->ChildCount(); ++I)
    if (FTree->States(I).Focused) return GiveId(I + 1, Id);
  return GetFocus() == FWindow ? GiveId(CHILDID_SELF, Id) : GiveNothing(Id);
}

HRESULT TWin32Accessible::get_accSelection(VARIANT* Ids) { return GiveNothing(Ids); }

HRESULT TWin32Accessible::get_accDefaultAction(VARIANT Id, BSTR* Action) {
  *Action = nullptr;
  int Index;
  if (const HRESULT R = Resolve(Id, Index); FAILED(R)) return R;
  if (Index < 0) return DISP_E_MEMBERNOTFOUND;
  *Action = SysAllocString(kPress);
  return *Action ? S_OK : E_OUTOFMEMORY;
}

HRESULT TWin32Accessible::accSelect(LONG, VARIANT) { return DISP_E_MEMBERNOTFOUND; }

HRESULT TWin32Accessible::accLocation(LONG* Left, LONG* Top, LONG* Width, LONG* Height,
                                      VARIANT Id) {
  int Index;
  if (const HRESULT R = Resolve(Id, Index); FAILED(R)) return R;
  if (Index < 0) return FStandard->accLocation(Left, Top, Width, Height, Id);
  const TRect B = FTree->Child(Index).Bounds;
  POINT Corner{B.Left, B.Top};
  ClientToScreen(FWindow, &Corner);
  *Left = Corner.x;
  *Top = Corner.y;
  *Width = B.Width();
  *Height = B.Height();
  return S_OK;
}

// Among the buttons, in the tree's order; from the client area to its siblings, as the system
// does it.
HRESULT TWin32Accessible::accNavigate(LONG Direction, VARIANT Start, VARIANT* End) {
  End->vt = VT_EMPTY;
  int Index;
  if (const HRESULT R = Resolve(Start, Index); FAILED(R)) return R;
  const int Count = FTree->ChildCount();
  if (Index < 0) {
    if (Direction == NAVDIR_FIRSTCHILD || Direction == NAVDIR_LASTCHILD)
      return Count == 0 ? S_FALSE : GiveId(Direction == NAVDIR_FIRSTCHILD ? 1 : Count, End);
    return FStandard->accNavigate(Direction, Start, End);
  }
  int To = -1;
  if (Direction == NAVDIR_NEXT || Direction == NAVDIR_DOWN) To = Index + 1;
  if (Direction == NAVDIR_PREVIOUS || Direction == NAVDIR_UP) To = Index - 1;
  return To >= 0 && To < Count ? GiveId(To + 1, End) : S_FALSE;
}

HRESULT TWin32Accessible::accHitTest(LONG X, LONG Y, VARIANT* Id) {
  if (!FTree) return CO_E_OBJNOTCONNECTED;
  POINT At{X, Y};
  ScreenToClient(FWindow, &At);
  RECT Client;
  GetClientRect(FWindow, &Client);
  if (!PtInRect(&Client, At)) return GiveNothing(Id);
  for (int I = 0; I < FTree->ChildCount(); ++I)
    if (FTree->Child(I).Bounds.Contains({At.x, At.y})) return GiveId(I + 1, Id);
  return GiveId(CHILDID_SELF, Id);
}

// The press runs once the call has returned, from the launcher's own message loop. While a
// modal box is open there is none: it would run when the box closes, long after it was asked.
HRESULT TWin32Accessible::accDoDefaultAction(VARIANT Id) {
  int Index;
  if (const HRESULT R = Resolve(Id, Index); FAILED(R)) return R;
  if (Index < 0) return DISP_E_MEMBERNOTFOUND;
  if (!IsWindowEnabled(FWindow)) return E_FAIL;
  FTree->DoDefaultAction(Index);
  return S_OK;
}

HRESULT TWin32Accessible::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT TWin32Accessible::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

// The backend's side: the object on WM_GETOBJECT, and the focus and state events as the core
// reports its changes.

void TWin32Backend::SetAccessibleTree(TAccessibleTree* NewTree) {
  if (Accessible) {
    Accessible->Disconnect();
    Accessible->Release();
    Accessible = nullptr;
  }
  Tree = NewTree;
  AnnouncedStates.clear();
  if (!Tree || !Window) return;
  Accessible = new TWin32Accessible(Window, *Tree);
  for (int I = 0; I < Tree->ChildCount(); ++I) AnnouncedStates.push_back(Tree->States(I));
}

// Only the client area is the launcher's; the frame's objects are the system's.
::LRESULT TWin32Backend::AnswerGetObject(::WPARAM WParam, ::LPARAM LParam) {
  if (Accessible && static_cast<LONG>(LParam) == OBJID_CLIENT)
    return LresultFromObject(IID_IAccessible, WParam, static_cast<IAccessible*>(Accessible));
  return DefWindowProcW(Window, WM_GETOBJECT, WParam, LParam);
}

// Every child whose states differ from those last announced gets its event (a focus move changes
// two), then the child that took the focus its own.
void TWin32Backend::AccessibleChanged(int Child, TAccessibleChange Change) {
  if (!Accessible) return;
  AnnounceChangedStates(*Tree, AnnouncedStates, [this](int I, auto&, auto&) {
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, Window, OBJID_CLIENT, I + 1);
  });
  if (Change == acFocus && Child >= 0 && Child < Tree->ChildCount())
    NotifyWinEvent(EVENT_OBJECT_FOCUS, Window, OBJID_CLIENT, Child + 1);
}

// The buttons are unavailable while the window is disabled, as a modal box disables it.
void TWin32Backend::AnnounceEnabled() {
  if (!Accessible) return;
  for (int I = 0; I < Tree->ChildCount(); ++I)
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, Window, OBJID_CLIENT, I + 1);
}

}  // namespace vcl

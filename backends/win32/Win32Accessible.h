// The client area as MSAA shows it: an IAccessible whose simple children 1 to N are the accessible
// tree's buttons. The window's frame, title bar and system menu stay the system's own objects,
// which this one reaches through the standard client object it wraps.
#pragma once

// clang-format off
#include "backends/win32/Win32Api.h"

#include <oleacc.h>
// clang-format on

namespace vcl {

class TWin32Accessible final : public IAccessible {
 public:
  TWin32Accessible(HWND Window, TAccessibleTree& Tree);
  TWin32Accessible(const TWin32Accessible&) = delete;
  TWin32Accessible& operator=(const TWin32Accessible&) = delete;

  // The tree or the window goes; a client that still holds the object is told it is gone.
  void Disconnect();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch: MSAA clients call the interface directly; it offers no type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* Count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Id, IDispatch** Child) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT Id, BSTR* Name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Id, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Id, BSTR* Description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Id, VARIANT* Role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT Id, VARIANT* State) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Id, BSTR* Help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Id, LONG* Topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Id, BSTR* Shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Id) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Ids) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Id, BSTR* Action) override;
  HRESULT STDMETHODCALLTYPE accSelect(LONG Flags, VARIANT Id) override;
  HRESULT STDMETHODCALLTYPE accLocation(LONG* Left, LONG* Top, LONG* Width, LONG* Height,
                                        VARIANT Id) override;
  HRESULT STDMETHODCALLTYPE accNavigate(LONG Direction, VARIANT Start, VARIANT* End) override;
  HRESULT STDMETHODCALLTYPE accHitTest(LONG X, LONG Y, VARIANT* Id) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Id) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT Id, BSTR Name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT Id, BSTR Value) override;

 private:
  ~TWin32Accessible();
  // The child an id names: its index, or -1 for the client area itself. E_INVALIDARG for an id
  // that names nothing, CO_E_OBJNOTCONNECTED once disconnected.
  HRESULT Resolve(const VARIANT& Id, int& Index) const;

  LONG FRefs = 1;
  HWND FWindow;
  TAccessibleTree* FTree;
  IAccessible* FStandard = nullptr;  // the system's own object of the client area
};

}  // namespace vcl

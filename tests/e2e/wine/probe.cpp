// Reports what the tests cannot see from X: the system colours the launcher paints with, the
// launcher window's frame and styles as this Windows sees them, the version it poses as, and its
// client area as an MSAA client (a screen reader) sees it: the walk, a press by name, and the
// events it raises.
#include <oleacc.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void PrintColor(const char* Name, int Index) {
  const COLORREF C = GetSysColor(Index);
  std::printf("%s %d %d %d\n", Name, GetRValue(C), GetGValue(C), GetBValue(C));
}

int PrintWindow() {
  const HWND Window = FindWindowA("VeltrixWindow", nullptr);
  if (!Window) {
    std::printf("no window\n");
    return 1;
  }
  RECT Outer, Client, Work;
  GetWindowRect(Window, &Outer);
  GetClientRect(Window, &Client);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &Work, 0);
  const LONG Style = GetWindowLongA(Window, GWL_STYLE);
  std::printf("client %ld %ld\n", Client.right, Client.bottom);
  std::printf("outer %ld %ld %ld %ld\n", Outer.left, Outer.top, Outer.right, Outer.bottom);
  std::printf("work %ld %ld %ld %ld\n", Work.left, Work.top, Work.right, Work.bottom);
  std::printf("caption %d sysmenu %d thickframe %d minimizebox %d maximizebox %d\n",
              (Style & WS_CAPTION) == WS_CAPTION, (Style & WS_SYSMENU) != 0,
              (Style & WS_THICKFRAME) != 0, (Style & WS_MINIMIZEBOX) != 0,
              (Style & WS_MAXIMIZEBOX) != 0);
  std::printf("dblclks %d\n", (GetClassLongA(Window, GCL_STYLE) & CS_DBLCLKS) != 0);
  return 0;
}

BOOL CALLBACK CountLauncher(HWND Window, LPARAM Count) {
  char Class[32] = "";
  GetClassNameA(Window, Class, sizeof Class);
  if (std::strcmp(Class, "VeltrixWindow") == 0 && IsWindowVisible(Window))
    ++*reinterpret_cast<int*>(Count);
  return TRUE;
}

// The launcher windows shown, and whether the first one found is minimised and in the foreground;
// "minimize" minimises it first.
int PrintLaunchers(bool Minimize) {
  const HWND Window = FindWindowA("VeltrixWindow", nullptr);
  if (!Window) {
    std::printf("no window\n");
    return 1;
  }
  if (Minimize) ShowWindow(Window, SW_MINIMIZE);
  int Count = 0;
  EnumWindows(CountLauncher, reinterpret_cast<LPARAM>(&Count));
  std::printf("launchers %d\n", Count);
  std::printf("iconic %d\n", IsIconic(Window) != 0);
  std::printf("foreground %d\n", GetForegroundWindow() == Window);
  return 0;
}

std::string Utf8(BSTR Text) {
  if (!Text) return "";
  const int Length = static_cast<int>(SysStringLen(Text));
  std::string Out(WideCharToMultiByte(CP_UTF8, 0, Text, Length, nullptr, 0, nullptr, nullptr), 0);
  WideCharToMultiByte(CP_UTF8, 0, Text, Length, Out.data(), static_cast<int>(Out.size()), nullptr,
                      nullptr);
  SysFreeString(Text);
  return Out;
}

VARIANT Child(LONG Id) {
  VARIANT V;
  V.vt = VT_I4;
  V.lVal = Id;
  return V;
}

// A text of the object or its child, and the call's result where it gave none.
template <class TGet>
std::string Text(TGet Get) {
  BSTR Value = nullptr;
  const HRESULT R = Get(&Value);
  if (R != S_OK) {
    char Code[32];
    std::snprintf(Code, sizeof Code, "<hr 0x%lx>", static_cast<unsigned long>(R));
    return Code;
  }
  return Utf8(Value);
}

std::string StateWords(LONG States) {
  const struct {
    LONG Bit;
    const char* Word;
  } Words[] = {{STATE_SYSTEM_FOCUSABLE, "focusable"},     {STATE_SYSTEM_FOCUSED, "focused"},
               {STATE_SYSTEM_HOTTRACKED, "hottracked"},   {STATE_SYSTEM_PRESSED, "pressed"},
               {STATE_SYSTEM_UNAVAILABLE, "unavailable"}, {STATE_SYSTEM_INVISIBLE, "invisible"}};
  std::string Out;
  for (const auto& W : Words)
    if (States & W.Bit) Out += (Out.empty() ? "" : ",") + std::string(W.Word);
  return Out.empty() ? "none" : Out;
}

IAccessible* ClientObject() {
  const HWND Window = FindWindowA("VeltrixWindow", nullptr);
  IAccessible* Object = nullptr;
  if (!Window || FAILED(AccessibleObjectFromWindow(Window, OBJID_CLIENT, IID_IAccessible,
                                                   reinterpret_cast<void**>(&Object))))
    return nullptr;
  return Object;
}

// One line for the client area, then one for each child: every field a screen reader reads.
int PrintAccessible(IAccessible& Client) {
  const VARIANT Self = Child(CHILDID_SELF);
  LONG Count = 0;
  VARIANT Role;
  Client.get_accChildCount(&Count);
  Client.get_accRole(Self, &Role);
  std::printf("client name \"%s\" role %ld children %ld\n",
              Text([&](BSTR* T) { return Client.get_accName(Self, T); }).c_str(), Role.lVal, Count);
  for (LONG Id = 1; Id <= Count; ++Id) {
    const VARIANT C = Child(Id);
    IDispatch* Object = nullptr;
    const HRESULT Simple = Client.get_accChild(C, &Object);
    if (Object) Object->Release();
    VARIANT State;
    Client.get_accRole(C, &Role);
    Client.get_accState(C, &State);
    LONG X = 0, Y = 0, W = 0, H = 0;
    Client.accLocation(&X, &Y, &W, &H, C);
    VARIANT Hit;
    Client.accHitTest(X + W / 2, Y + H / 2, &Hit);
    std::printf(
        "child %ld simple %d name \"%s\" description \"%s\" role %ld states %s location %ld %ld "
        "%ld %ld action \"%s\" hit %ld\n",
        Id, Simple == S_FALSE && !Object,
        Text([&](BSTR* T) { return Client.get_accName(C, T); }).c_str(),
        Text([&](BSTR* T) { return Client.get_accDescription(C, T); }).c_str(), Role.lVal,
        StateWords(State.lVal).c_str(), X, Y, W, H,
        Text([&](BSTR* T) { return Client.get_accDefaultAction(C, T); }).c_str(),
        Hit.vt == VT_I4 ? Hit.lVal : -1);
  }
  return 0;
}

// Performs the default action of the child of that name.
int Press(IAccessible& Client, const char* Name) {
  LONG Count = 0;
  Client.get_accChildCount(&Count);
  for (LONG Id = 1; Id <= Count; ++Id)
    if (Text([&](BSTR* T) { return Client.get_accName(Child(Id), T); }) == Name) {
      const HRESULT R = Client.accDoDefaultAction(Child(Id));
      std::printf("press child %ld: hr 0x%lx\n", Id, static_cast<unsigned long>(R));
      return R == S_OK ? 0 : 1;
    }
  std::printf("no child named \"%s\"\n", Name);
  return 1;
}

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Id, DWORD, DWORD) {
  if (Object != OBJID_CLIENT) return;
  IAccessible* Source = nullptr;
  VARIANT C;
  if (FAILED(AccessibleObjectFromEvent(Window, Object, Id, &Source, &C))) return;
  VARIANT State;
  State.vt = VT_EMPTY;
  Source->get_accState(C, &State);
  std::printf("event %s child %ld states %s\n",
              Event == EVENT_OBJECT_FOCUS ? "focus" : "statechange", Id,
              StateWords(State.lVal).c_str());
  Source->Release();
}

// Prints the launcher's focus and state events for Seconds, after a line "ready".
int PrintEvents(int Seconds) {
  const HWINEVENTHOOK Hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_STATECHANGE, nullptr,
                                             OnEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
  if (!Hook) {
    std::printf("no hook\n");
    return 1;
  }
  std::printf("ready\n");
  const DWORD End = GetTickCount() + static_cast<DWORD>(Seconds) * 1000;
  for (DWORD Now = GetTickCount(); Now < End; Now = GetTickCount()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, End - Now, QS_ALLINPUT);
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&Msg);
  }
  UnhookWinEvent(Hook);
  return 0;
}

int Accessible(int argc, char** argv) {
  CoInitialize(nullptr);
  int Status = 2;
  if (std::strcmp(argv[1], "events") == 0 && argc == 3) {
    Status = PrintEvents(std::atoi(argv[2]));
  } else if (IAccessible* Client = ClientObject()) {
    Status = std::strcmp(argv[1], "press") == 0 && argc == 3 ? Press(*Client, argv[2])
                                                             : PrintAccessible(*Client);
    Client->Release();
  } else {
    std::printf("no accessible object\n");
    Status = 1;
  }
  CoUninitialize();
  return Status;
}

// The Windows version this prefix poses as, from the kernel: what GetVersionEx says also
// depends on the asking program's manifest.
int PrintVersion() {
  struct TVersionInfo {
    ULONG Size, Major, Minor, Build, Platform;
    WCHAR ServicePack[128];
  } Info{};
  Info.Size = sizeof Info;
  using TRtlGetVersion = LONG(WINAPI*)(TVersionInfo*);
  const auto RtlGetVersion = reinterpret_cast<TRtlGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  if (!RtlGetVersion || RtlGetVersion(&Info) != 0) return 1;
  std::printf("version %lu.%lu.%lu\n", Info.Major, Info.Minor, Info.Build);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Unbuffered: the events' reader waits for each line as it comes.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc == 2 && std::strcmp(argv[1], "colors") == 0) {
    PrintColor("btnface", COLOR_BTNFACE);
    PrintColor("infobk", COLOR_INFOBK);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "window") == 0) return PrintWindow();
  if (argc == 2 && std::strcmp(argv[1], "version") == 0) return PrintVersion();
  if (argc == 2 && std::strcmp(argv[1], "launchers") == 0) return PrintLaunchers(false);
  if (argc == 2 && std::strcmp(argv[1], "minimize") == 0) return PrintLaunchers(true);
  if (argc >= 2 && (std::strcmp(argv[1], "msaa") == 0 || std::strcmp(argv[1], "press") == 0 ||
                    std::strcmp(argv[1], "events") == 0))
    return Accessible(argc, argv);
  std::fprintf(
      stderr,
      "usage: probe colors|window|version|launchers|minimize|msaa|press NAME|events SECONDS\n");
  return 2;
}

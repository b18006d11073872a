// The launcher's window: creation, painting by framebuffer rectangles, and its messages.
#include <utility>

#include "vcl/backend/win32/Win32Backend.h"

namespace vcl {

namespace {

constexpr char kWindowClass[] = "VeltrixWindow";
// Caption, system menu and minimise box; the sizeable frame is kept for its look, but its size
// is pinned by WM_GETMINMAXINFO.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr int kMainIcon = 1;

void RegisterWindowClass(HINSTANCE Instance, WNDPROC Proc) {
  WNDCLASSEXA Class{};
  Class.cbSize = sizeof Class;
  Class.style = CS_DBLCLKS;
  Class.lpfnWndProc = Proc;
  Class.hInstance = Instance;
  Class.hIcon = LoadIconA(Instance, MAKEINTRESOURCEA(kMainIcon));
  Class.hIconSm = static_cast<HICON>(LoadImageA(Instance, MAKEINTRESOURCEA(kMainIcon), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0));
  Class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  Class.hbrBackground = nullptr;  // every pixel of the client area comes from the framebuffer
  Class.lpszClassName = kWindowClass;
  RegisterClassExA(&Class);  // fails harmlessly when a second backend registers it again
}

}  // namespace

void TWin32Backend::OpenWindow(const TWindowSettings& Settings, TMessageSink& MessageSink) {
  Sink = &MessageSink;
  RegisterWindowClass(Instance, MainProc);

  RECT Outer{0, 0, Settings.ClientWidth, Settings.ClientHeight};
  AdjustWindowRectEx(&Outer, kWindowStyle, FALSE, 0);
  OuterSize = {Outer.right - Outer.left, Outer.bottom - Outer.top};

  RECT Work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &Work, 0);
  const auto [X, Y] = CentredIn({Work.left, Work.top, Work.right, Work.bottom},
                                {OuterSize.cx, OuterSize.cy});

  // The icon comes from the executable's resources, not from the settings' pixels.
  Window = CreateWindowExA(0, kWindowClass, Settings.Title.c_str(), kWindowStyle, X, Y, OuterSize.cx,
                           OuterSize.cy, nullptr, nullptr, Instance, this);
  if (!Window) throw Exception("Cannot create the window");
  ShowWindow(Window, SW_SHOWNORMAL);
}

void TWin32Backend::CloseWindow() {
  if (Hint) DestroyWindow(Hint);
  if (Window) DestroyWindow(Window);
}

void TWin32Backend::Present(const TFramebuffer& Frame, const TRect& Rect) {
  const TRect R = Rect.Intersect(Frame.Bounds());
  if (!Window || R.IsEmpty()) return;

  // The framebuffer is laid out as a top-down 24-bit DIB; describe just the rows of R, so the
  // copy starts at R's first row and takes R.Height() rows of Frame.Width pixels.
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Frame.Width;
  Info.bmiHeader.biHeight = -R.Height();
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 24;
  Info.bmiHeader.biCompression = BI_RGB;

  HDC Dc = GetDC(Window);
  SetDIBitsToDevice(Dc, R.Left, R.Top, R.Width(), R.Height(), R.Left, 0, 0, R.Height(),
                    Frame.At(0, R.Top), &Info, DIB_RGB_COLORS);
  ReleaseDC(Window, Dc);
}

void TWin32Backend::WaitMessages(int TimeoutMs) {
  // MWMO_INPUTAVAILABLE: also wake for messages that were already queued before the wait.
  MsgWaitForMultipleObjectsEx(0, nullptr, TimeoutMs < 0 ? INFINITE : static_cast<DWORD>(TimeoutMs),
                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  MSG Msg;
  while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
    RethrowPending();
  }
}

void TWin32Backend::RethrowPending() {
  if (Pending) std::rethrow_exception(std::exchange(Pending, nullptr));
}

TPoint TWin32Backend::ClientOrigin() {
  POINT P{0, 0};
  if (Window) ClientToScreen(Window, &P);
  return {P.x, P.y};
}

TSize TWin32Backend::ScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

TWin32Backend* TWin32Backend::OwnerOf(HWND Wnd, UINT Msg, ::LPARAM LParam,
                                      HWND TWin32Backend::*Slot) {
  if (Msg == WM_NCCREATE) {
    auto* Self =
        static_cast<TWin32Backend*>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams);
    Self->*Slot = Wnd;
    SetWindowLongPtrA(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
  }
  return reinterpret_cast<TWin32Backend*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
}

::LRESULT CALLBACK TWin32Backend::MainProc(HWND Wnd, UINT Msg, ::WPARAM WParam, ::LPARAM LParam) {
  TWin32Backend* Self = OwnerOf(Wnd, Msg, LParam, &TWin32Backend::Window);
  return Self ? Self->MainMessage(Msg, WParam, LParam) : DefWindowProcA(Wnd, Msg, WParam, LParam);
}

::LRESULT TWin32Backend::MainMessage(UINT Msg, ::WPARAM WParam, ::LPARAM LParam) {
  switch (Msg) {
    case WM_MOUSEMOVE:
      if (!TrackingLeave) {
        TRACKMOUSEEVENT Track{sizeof Track, TME_LEAVE, Window, 0};
        TrackingLeave = TrackMouseEvent(&Track);
      }
      Deliver(Msg, WParam, LParam);
      return 0;
    case WM_MOUSELEAVE:
      TrackingLeave = false;
      Deliver(Msg, WParam, LParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      // LParam already holds the client coordinates as signed 16-bit halves, as the core reads
      // them.
      Deliver(Msg, WParam, LParam);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole update region
    case WM_CLOSE:
      // The core closes the form, which calls CloseWindow.
      Deliver(Msg, WParam, LParam);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* Info = reinterpret_cast<MINMAXINFO*>(LParam);
      Info->ptMinTrackSize = Info->ptMaxTrackSize = {OuterSize.cx, OuterSize.cy};
      return 0;
    }
    case WM_NCHITTEST: {
      // The frame's edges do not resize, so they do not offer sizing cursors either.
      const ::LRESULT Hit = DefWindowProcA(Window, Msg, WParam, LParam);
      return Hit >= HTLEFT && Hit <= HTBOTTOMRIGHT ? HTBORDER : Hit;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrA(Window, GWLP_USERDATA, 0);
      Window = nullptr;
      TrackingLeave = false;
      return 0;
    default:
      return DefWindowProcA(Window, Msg, WParam, LParam);
  }
}

void TWin32Backend::Deliver(UINT Msg, ::WPARAM WParam, ::LPARAM LParam) {
  if (!Sink || Pending) return;
  TMessage Message{Msg, static_cast<vcl::WPARAM>(WParam), static_cast<vcl::LPARAM>(LParam), 0};
  try {
    Sink->WindowMessage(Message);
  } catch (...) {
    Pending = std::current_exception();
  }
}

void TWin32Backend::Paint() {
  const HWND Wnd = Window;
  PAINTSTRUCT Ps;
  BeginPaint(Wnd, &Ps);
  // The core repaints the rectangle into its framebuffer and presents it through Present.
  TRect Dirty{Ps.rcPaint.left, Ps.rcPaint.top, Ps.rcPaint.right, Ps.rcPaint.bottom};
  if (!Dirty.IsEmpty()) Deliver(WM_PAINT, 0, reinterpret_cast<::LPARAM>(&Dirty));
  EndPaint(Wnd, &Ps);
}

}  // namespace vcl

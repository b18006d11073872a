/* floor_win32 FRAME.bmp OVER.bmp...: the least a Win32 program does to show a frame and its
   buttons' pointer-over pictures. One window whose client area is the frame's size, centred; at
   every paint the frame's dirty rectangle; and where a pointer move enters or leaves a button
   (the rectangle where its OVER frame differs from FRAME), that one rectangle from OVER or FRAME.
   The frames are veltrix-preview's for the screen's scale, as observe.c looks for them; the OVER
   ones are read after the first paint, and only their rectangles kept.
   floor_win32 hold: no window, sleeps; keeps Wine's desktop (and its explorer.exe) open between
   runs, which Wine would close a second after the last program on it has gone. */
#include <windows.h>

#include "picture.h"

enum { kMaxOver = 8 };
static picture frame, over[kMaxOver];  /* over[i]: button[i]'s rectangle of its OVER frame */
static RECT button[kMaxOver];
static int buttons, shown = -1;
static char** over_paths;
static int over_count;

/* R shown from P's pixels at (x, y), described as a top-down DIB of just R's rows: nothing is
   converted but what is shown. */
static void put(HDC dc, const picture* p, int x, int y, RECT r) {
  BITMAPINFO bi = {{sizeof bi.bmiHeader, p->width, -(r.bottom - r.top), 1, 32, BI_RGB}};
  SetDIBitsToDevice(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, x, 0, 0,
                    r.bottom - r.top, p->pixels + y * p->width, &bi, DIB_RGB_COLORS);
}
static void put_frame(HDC dc, RECT r) { put(dc, &frame, r.left, r.top, r); }

/* The bounding box of the pixels where o differs from frame. */
static RECT differing(const picture* o) {
  RECT r = {frame.width, frame.height, 0, 0};
  for (int y = 0; y < frame.height; y++)
    for (int x = 0; x < frame.width; x++)
      if (o->pixels[y * frame.width + x] != frame.pixels[y * frame.width + x]) {
        if (x < r.left) r.left = x;
        if (y < r.top) r.top = y;
        if (x >= r.right) r.right = x + 1;
        if (y >= r.bottom) r.bottom = y + 1;
      }
  return r;
}

static void read_over(void) {
  for (; buttons < over_count; buttons++) {
    picture whole = read_picture(over_paths[buttons]);
    RECT r = button[buttons] = differing(&whole);
    picture* o = &over[buttons];
    o->width = r.right - r.left;
    o->height = r.bottom - r.top;
    o->pixels = malloc(sizeof(uint32_t) * o->width * o->height);
    for (int y = 0; y < o->height; y++)
      memcpy(o->pixels + y * o->width, whole.pixels + (r.top + y) * whole.width + r.left,
             sizeof(uint32_t) * o->width);
    free(whole.pixels);
  }
}

static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (ps.rcPaint.bottom > ps.rcPaint.top) put_frame(dc, ps.rcPaint);
    if (shown >= 0) put(dc, &over[shown], 0, 0, button[shown]);
    EndPaint(h, &ps);
    if (buttons < over_count) PostMessageA(h, WM_APP, 0, 0);
    return 0;
  }
  if (m == WM_APP) {
    read_over();
    return 0;
  }
  if (m == WM_MOUSEMOVE) {
    POINT at = {(short)LOWORD(lp), (short)HIWORD(lp)};
    int now = -1;
    for (int i = 0; i < buttons && now < 0; i++)
      if (PtInRect(&button[i], at)) now = i;
    if (now != shown) {
      HDC dc = GetDC(h);
      if (shown >= 0) put_frame(dc, button[shown]);
      if (now >= 0) put(dc, &over[now], 0, 0, button[now]);
      ReleaseDC(h, dc);
      shown = now;
    }
    return 0;
  }
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

int main(int argc, char** argv) {
  if (argc == 2 && !strcmp(argv[1], "hold")) {
    GetDesktopWindow();
    Sleep(INFINITE);
  }
  if (argc < 2 || argc > 2 + kMaxOver) {
    fprintf(stderr, "usage: floor_win32 FRAME.bmp OVER.bmp... | floor_win32 hold\n");
    return 2;
  }
  /* Device pixels at any scale, as the launcher's manifest asks; Vista and later. */
  BOOL(WINAPI * aware)(void) =
      (BOOL(WINAPI*)(void))GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDPIAware");
  if (aware) aware();
  frame = read_picture(argv[1]);
  over_paths = argv + 2;
  over_count = argc - 2;
  HINSTANCE hi = GetModuleHandleA(NULL);
  WNDCLASSA wc = {0, proc, 0, 0, hi, 0, LoadCursor(0, IDC_ARROW), 0, 0, "floor"};
  RegisterClassA(&wc);
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
  RECT r = {0, 0, frame.width, frame.height};
  AdjustWindowRect(&r, style, FALSE);
  int w = r.right - r.left, hgt = r.bottom - r.top;
  HWND h = CreateWindowA("floor", "Veltrix", style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                         (GetSystemMetrics(SM_CYSCREEN) - hgt) / 2, w, hgt, 0, 0, hi, 0);
  ShowWindow(h, SW_SHOWNORMAL);
  MSG msg;
  while (GetMessageA(&msg, 0, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

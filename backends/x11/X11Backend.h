// The X11 backend: one Xlib window showing the core's framebuffer, Xft for the hint and the
// message box texts, posix_spawn for starting programs.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "backends/x11/X11Accessible.h"
#include "backends/x11/X11Text.h"
#include "vcl/Scale.h"
#include "vcl/backend/Backend.h"

namespace vcl {

// Catches the X errors of the requests made while it lives, in place of the default handler that
// ends the program.
class TXErrorTrap {
 public:
  explicit TXErrorTrap(Display* Dpy) : FDpy(Dpy), FPrevious(XSetErrorHandler(Count)) { Errors = 0; }
  ~TXErrorTrap() {
    if (NextRequest(FDpy) != FSyncedBefore) XSync(FDpy, False);  // not answered yet
    XSetErrorHandler(FPrevious);
  }
  TXErrorTrap(const TXErrorTrap&) = delete;
  TXErrorTrap& operator=(const TXErrorTrap&) = delete;
  // Waits for the server's answers to the requests so far: true when one was an error.
  bool Failed() {
    XSync(FDpy, False);
    FSyncedBefore = NextRequest(FDpy);
    return Errors != 0;
  }

 private:
  static int Count(Display*, XErrorEvent*) {
    ++Errors;
    return 0;
  }
  static inline int Errors = 0;  // only while a trap is set, on the one GUI thread
  Display* FDpy;
  unsigned long FSyncedBefore = 0;  // every request before this one has been answered
  XErrorHandler FPrevious;
};

class TX11Backend : public TBackend {
 public:
  // Connects to the display named by DISPLAY; on failure returns null and says why in Error.
  static std::unique_ptr<TX11Backend> Connect(std::string& Error);
  ~TX11Backend() override;
  TX11Backend(const TX11Backend&) = delete;
  TX11Backend& operator=(const TX11Backend&) = delete;

  void OpenWindow(const TWindowSettings& Settings, TWindowEvents& Events) override;
  void CloseWindow() override;
  int ScreenDpi() override { return DeviceScale.Dpi; }
  void Present(const TFramebuffer& Frame, const TRect& Rect) override;
  TScreenMemory ScreenMemory() override;
  void AwaitScreenRead() override;
  void WaitMessages(int TimeoutMs) override;

  TPoint ClientOrigin() override;
  TSize ScreenSize() override;
  std::vector<TMonitor> Monitors() override;

  void ShowHint(const std::string& Text, TPoint ScreenPos) override;
  void HideHint() override;

  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;
  void ShowError(const std::string& Text, const std::string& Caption) override;

  std::optional<TStartFailure> StartProgram(const TStartRequest& Request) override;
  std::string LauncherFolder() override;
  char PathDelimiter() override { return '/'; }

  TColor SysColor(int Index) override;
  std::uint64_t NowMs() override;

  void SetAccessibleTree(TAccessibleTree* Tree) override;
  void AccessibleChanged(int Child, TAccessibleChange Change) override;

 private:
  struct TAtoms {
    Atom WmProtocols, WmDeleteWindow, WmTransientFor, Utf8String, NetWmName, NetWmIcon,
        NetWmWindowType, NetWmWindowTypeTooltip, NetWmWindowTypeDialog, NetWmState, NetWmStateModal,
        MotifWmHints, NetFrameExtents;
  };

  // The window's pixels in the visual's format, made once; shared with the server when it has
  // MIT-SHM and can attach the segment. An image that takes the frame as it is (AsIs) and is not
  // shared has no pixels of its own: each put sends the core's frame.
  struct TScreenImage {
    XImage* Image = nullptr;
    XShmSegmentInfo Shm{};
    bool Shared = false;
    bool AsIs = false;
    int CompletionType = 0;  // the event type of a finished shared put
    int PendingPuts = 0;     // shared puts whose completion has not come yet
  };

  // The modal box while it is open: its window, its wrapped text and its buttons.
  struct TDialogButton {
    const char* Label;
    int Answer;
    int X, Y, Width, Height;
  };
  // It frees its window, GC and text drawing however the box ends.
  struct TDialog {
    explicit TDialog(Display* Dpy) : Dpy(Dpy) {}
    ~TDialog() {
      if (Draw) Xft.XftDrawDestroy(Draw);
      if (Gc) XFreeGC(Dpy, Gc);
      if (W) XDestroyWindow(Dpy, W);
      XFlush(Dpy);
    }
    TDialog(const TDialog&) = delete;
    TDialog& operator=(const TDialog&) = delete;

    Display* Dpy;
    Window W = 0;
    GC Gc = nullptr;
    XftDraw* Draw = nullptr;
    std::vector<std::string> Lines;
    int Width = 0, Height = 0;
    int TextAreaHeight = 0;
    int LineHeight = 0;
    std::vector<TDialogButton> Buttons;  // the first is the default
    int Focus = 0;                       // the button Enter and Space press
    int CancelAnswer = 0;                // the answer of Escape and of closing the box
    int Pressed = -1;                    // the button held down, if any
    int Answer = 0;                      // set when the box is done
  };

  TX11Backend(Display* Dpy, Visual* Vis, int Depth);

  // Events.
  void DispatchEvent(XEvent& Event);
  void DispatchWindowEvent(XEvent& Event, bool Modal);
  void OnButtonPress(const XButtonEvent& Event);
  void OnButtonRelease(const XButtonEvent& Event);
  void OnKey(const XKeyEvent& Event, bool Press);
  // Restore: the area comes back from the screen image as it was, not repainted by the core.
  void OnExpose(const XExposeEvent& Event, bool Restore);
  void OnFocus(const XFocusChangeEvent& Event);
  bool IsDeleteRequest(const XEvent& Event) const;
  void StartAccessible();

  void ReadScale();
  // Window set-up.
  void SetTitle(Window W, const std::string& Title);
  void SetFixedSize(Window W, int X, int Y, int Width, int Height, int Gravity);
  void SetDecorations(const TWindowSettings& Settings);
  void SetMotifHints(Window W, unsigned long Functions, unsigned long Decorations);
  // A message box's: a title with the window menu and close, moving, nothing else.
  void SetDialogDecorations(Window W);
  void SetWindowType(Window W, Atom Type);
  void SetIcon(const TWindowSettings& Settings);
  unsigned long PixelOf(TColor Color);

  // The screen image.
  void MakeChannelTables();
  bool TakesFrameAsIs(const XImage& Image) const;
  bool CreateScreenImage(int Width, int Height);
  bool AttachSharedImage(int Width, int Height);
  void DestroyScreenImage();
  static Bool IsCompletion(Display* Dpy, XEvent* Event, XPointer Self);
  void CopyRect(const TFramebuffer& Frame, const TRect& Rect);
  void ConvertRect(const TFramebuffer& Frame, const TRect& Rect);
  void PutScreenImage(const TRect& Area);

  // The hint popup.
  void CreateHintWindow();
  int HintBorder() const { return std::max(1, Px(1)); }
  void DrawHint();

  // The message box.
  int RunDialog(const std::string& Text, const std::string& Caption, bool WithCancel);
  void LayoutDialog(TDialog& D, const std::string& Text, bool WithCancel);
  void CreateDialogWindow(TDialog& D, const std::string& Caption);
  void DrawDialog(TDialog& D);
  void DrawDialogButton(TDialog& D, const TDialogButton& B, bool Down);
  int DialogButtonAt(const TDialog& D, int X, int Y) const;
  void DispatchDialogEvent(TDialog& D, XEvent& Event);
  void OnDialogKey(TDialog& D, XKeyEvent& Event);
  void MoveDialogFocus(TDialog& D, int Step);
  // Where the box and its frame cover the launcher's client area.
  TRect DialogArea(const TDialog& D);

  // Text, in one sans font opened on first use.
  bool EnsureFont();
  int TextWidth(const std::string& Text);
  void DrawText(XftDraw* Draw, int X, int Y, const std::string& Text);

  // Units of 96 dpi (the hint's and the box's metrics) in device pixels.
  int Px(int Units) const { return DeviceScale.ToDevice(Units); }

  Display* Dpy;
  int ScreenNo;
  Window Root;
  Visual* Vis;
  int Depth;
  Colormap Cmap;
  // Each 8-bit channel's value (blue, green, red) as its bits of a pixel value of the visual.
  unsigned long ChannelTable[3][256];
  TAtoms Atoms{};
  TScale DeviceScale;  // from Xft.dpi, as the desktop sets it
  bool TracePresent = false;

  Window Main = 0;
  TSize ClientSize;
  TWindowEvents* Events = nullptr;
  GC Gc = nullptr;
  TScreenImage Screen;
  bool Exposed = false;                      // the window has had its first expose
  const TFramebuffer* ShownFrame = nullptr;  // the frame presented last, to put back from
  TRect PendingExpose;                       // the union of an expose series not yet delivered

  // Double-click detection on the left button, as Windows does it: a press that follows the
  // previous press soon enough and close enough is a double click, and the press after a
  // double click starts over.
  bool HavePrevPress = false;
  Time PrevPressTime = 0;
  int PrevPressX = 0, PrevPressY = 0;
  std::bitset<256> KeysDown;  // by X key code, to tell the auto-repeat from a new press

  XftFont* Font = nullptr;
  XftColor TextColor{};
  bool HaveTextColor = false;

  Window Hint = 0;
  XftDraw* HintDraw = nullptr;
  std::string HintText;

  // The accessibility bus gets the window's tree once its first frame is on the screen, so that
  // starting the bridge does not hold that frame back; the bridge's waits then join the window's.
  TAccessibleTree* Tree = nullptr;
  bool AccessibleTried = false;
  bool Focused = false;  // the window has the keyboard's focus
  std::unique_ptr<TX11Accessible> Accessible;
  std::vector<pollfd> PollFds;  // the window's connection, then the bridge's

  TDialog* Dialog = nullptr;  // the open message box, if any
  // What the last box covered, until the launcher has it back: the launcher's pixels there come
  // back as they were when it opened, as a message box's saved pixels do on Windows.
  TRect SavedUnder;
  bool ChildrenIgnored = false;
  std::string FolderFault;  // why LauncherFolder() found none
};

}  // namespace vcl

// The X11 backend: one Xlib window showing the core's framebuffer, and the popup and dialogs it
// owns, which show the core's too; the screen image and the window manager's hints are modules
// of their own, programs start through the POSIX services and texts are drawn in the desktop's
// font.
#pragma once

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/DesktopAccessible.h"
#include "backends/posix/PosixPrograms.h"
#include "backends/x11/X11Instance.h"
#include "backends/x11/X11ScreenImage.h"
#include "backends/x11/X11Visual.h"
#include "backends/x11/X11WindowHints.h"
#include "vcl/Scale.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TX11Dialog;
class TX11Popup;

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
  TScreenMemory ScreenMemory() override { return Screen.Memory(); }
  void AwaitScreenRead() override { Screen.AwaitRead(); }
  void WaitMessages(int TimeoutMs) override;

  std::optional<TPoint> PointerPosition() override;
  // The client area's top-left corner on the screen, the screen's size and its monitors.
  TPoint ClientOrigin();
  TSize ScreenSize();
  std::vector<TMonitor> Monitors();
  std::vector<TMonitor> MonitorsAroundWindow() override;

  std::unique_ptr<TTextFont> OpenTextFont(int Dpi) override;
  std::unique_ptr<TOwnedWindow> OpenPopup(const TOwnedWindowSettings& Settings) override;

  std::unique_ptr<TOwnedWindow> OpenDialog(const TOwnedWindowSettings& Settings,
                                           TWindowEvents& DialogEvents, TAccessibleTree& Tree,
                                           const std::string& Text) override;
  void LogError(const std::string& Text) override;

  std::optional<TStartFailure> StartProgram(const TStartRequest& Request) override {
    return Programs.Start(Request);
  }
  std::string LauncherFolder() override { return Programs.LauncherFolder(); }
  bool HandOverToRunning(const std::string& Folder) override {
    return Instance.HandOver(Folder, Startup, Atoms);
  }
  char PathDelimiter() override { return '/'; }

  TColor SysColor(int Index) override { return DefaultSysColor(Index); }
  std::uint64_t NowMs() override;

  void SetAccessibleTree(TAccessibleTree* Tree) override;
  void AccessibleChanged(int Child, TAccessibleChange Change) override;

 private:
  // Closes the display after everything made on it has gone: the first member, so the last to go.
  struct TConnection {
    Display* const Dpy;
    ~TConnection() { XCloseDisplay(Dpy); }
  };

  // The extensions the backend uses, asked for as the display opens.
  struct TX11Extensions {
    TX11Extension Randr, Xinerama, Shm;
  };

  // Selection: the folder's, for the one-launcher-per-disc claim, interned with the atoms.
  TX11Backend(Display* Dpy, const XVisualInfo& Info, const TX11Atoms& Atoms,
              const TX11Extensions& Extensions, const std::string& Folder, Atom Selection);

  // Events.
  void DispatchEvent(XEvent& Event);
  void DispatchWindowEvent(XEvent& Event, bool Modal);
  void OnButtonPress(const XButtonEvent& Event);
  void OnButtonRelease(const XButtonEvent& Event);
  void OnKey(const XKeyEvent& Event, bool Press);
  // Restore: the area comes back from the screen image as it was, not repainted by the core.
  void OnExpose(const XExposeEvent& Event, bool Restore);
  void OnFocus(const XFocusChangeEvent& Event, bool Modal);
  void OnCrossing(const XCrossingEvent& Event, bool Modal);
  void OnKeymap(const XKeymapEvent& Event);
  void StartAccessible();
  // The open box, or none, as it opens, closes and takes each event.
  void AccessibleBoxChanged();

  void SetClass(Window W);
  void SetIcon(Window W, const TIcon& Icon);

  // Puts a rectangle back on the window as it was last presented, without asking the core.
  void PutBack(const TRect& Area);

  // The popup's expose, or the dialog's event, if the event is theirs.
  bool DispatchPopupEvent(const XEvent& Event);
  bool DispatchDialogEvent(XEvent& Event);
  // The window a later launcher's hand-over brings to the front: the open box, else the main.
  Window FrontWindow() const;
  friend class TX11Popup;
  friend class TX11Dialog;

  TConnection Connection;
  Display* const Dpy;
  const TX11Visual Visual;
  const TX11Atoms Atoms;
  const TX11Extensions Extensions;
  const TScale DeviceScale;  // from Xft.dpi, as the desktop sets it
  TPosixPrograms Programs;
  TX11Instance Instance;
  bool TracePresent = false;
  TX11Startup Startup;        // the desktop's start of the launcher
  bool StartupEnded = false;  // the desktop has been told that its start is complete

  Window Main = 0;
  TSize ClientSize;
  TWindowEvents* Events = nullptr;
  GC Gc = nullptr;
  TX11ScreenImage Screen;
  bool Exposed = false;                      // the window has had its first expose
  const TFramebuffer* ShownFrame = nullptr;  // the frame presented last, to put back from
  TRect PendingExpose;                       // the union of an expose series not yet delivered
  TIcon WindowIcon;                          // the window's icon, which its boxes show too
  TIcon PendingIcon;                         // the same, until the first frame is out
  std::string ResName, ResClass;             // its WM_CLASS, its boxes' too
  bool RepeatSet = false;                    // the keyboard's detectable repeat, after it too

  // Double-click detection on the left button, as Windows does it: a press that follows the
  // previous press soon enough and close enough is a double click, and the press after a
  // double click starts over.
  bool HavePrevPress = false;
  Time PrevPressTime = 0;
  int PrevPressX = 0, PrevPressY = 0;
  std::bitset<256> KeysDown;  // by X key code, to tell the auto-repeat from a new press

  TX11Popup* Popup = nullptr;  // the hint's, while it is open

  // The accessibility bus gets the window's tree once its first frame is on the screen, so that
  // starting the bridge does not hold that frame back; the bridge's waits then join the window's.
  TAccessibleTree* Tree = nullptr;
  bool AccessibleTried = false;
  bool Focused = false;        // the window has the keyboard's focus
  bool FocusedBefore = false;  // it had the focus once, so the next FocusIn brings it back
  bool PointerInside = false;  // the X server has the pointer in the window, nothing over it
  std::unique_ptr<TDesktopAccessible> Accessible;
  std::vector<pollfd> PollFds;  // the window's connection, then the bridge's

  TX11Dialog* Dialog = nullptr;  // the open message box, if any
  // What the last box covered, until the launcher has it back: the launcher's pixels there come
  // back as they were when it opened, as a message box's saved pixels do on Windows.
  TRect SavedUnder;
};

}  // namespace vcl

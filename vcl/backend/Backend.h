// The seam between the class library and a window system. The core owns the pixels and decides
// everything; a backend opens the one window and the popup it owns, copies framebuffer rectangles
// to the screen, reports what happens to the window through the few typed calls of
// TWindowEvents, and performs the system services of TBackend (the texts' font among them).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Framebuffer.h"
#include "vcl/Input.h"
#include "vcl/Launch.h"
#include "vcl/Text.h"
#include "vcl/Types.h"
#include "vcl/WindowSettings.h"

namespace vcl {

// What a backend reports about its window, as it happens: points in client coordinates, and
// Shift the modifier keys and mouse buttons held once the event has taken place (a press of the
// left button comes with ssLeft, its release without).
class TWindowEvents {
 public:
  virtual void PointerMoved(TPoint At, TShiftState Shift) = 0;
  virtual void ButtonDown(TMouseButton Button, TPoint At, TShiftState Shift) = 0;
  // The second press of a double click, in place of its ButtonDown.
  virtual void ButtonDouble(TMouseButton Button, TPoint At, TShiftState Shift) = 0;
  virtual void ButtonUp(TMouseButton Button, TPoint At, TShiftState Shift) = 0;
  // The pointer left the client area.
  virtual void PointerLeft() = 0;
  // The left button's press will not be released here: another window took the mouse.
  virtual void CaptureLost() = 0;
  // Repeat: the key was down already, and this press is the keyboard's auto-repeat.
  virtual void KeyDown(TKeyCode Key, TShiftState Shift, bool Repeat) = 0;
  virtual void KeyUp(TKeyCode Key, TShiftState Shift) = 0;
  // The window lost the keyboard's focus: the keys held are released elsewhere.
  virtual void FocusLost() = 0;
  // The window may have missed the pointer's moves: it has the focus back, or was uncovered,
  // and the window system told no move. The core asks TBackend::PointerPosition.
  virtual void PointerMayHaveMoved() = 0;
  // This part of the client area must be drawn again.
  virtual void Paint(const TRect& Area) = 0;
  // The window is now on a screen of Dpi dots per inch (it moved to another monitor, or the
  // user changed the scale): the core draws it again at that scale.
  virtual void DpiChanged(int Dpi) = 0;
  // The user asks to close the window: its close button, its window menu, Alt+F4.
  virtual void CloseRequested() = 0;
  // A program started earlier ended having failed at what it was started for (the file
  // browser's opener could not open the folder); the user is to be told.
  virtual void ProgramFailed(const TStartFailure& Failure) = 0;

 protected:
  ~TWindowEvents() = default;
};

// The window's controls as screen readers see them. The core keeps the tree and decides; a
// backend maps it to the platform's accessibility interface. Children are numbered 0 to
// ChildCount() - 1 in the order a screen reader walks them.
enum TAccessibleRole : std::uint8_t { arPushButton };

struct TAccessibleStates {
  bool Focusable = false;
  bool Focused = false;
  bool Hot = false;  // the pointer is over it
  bool Pressed = false;
  bool operator==(const TAccessibleStates&) const = default;
};

struct TAccessibleItem {
  std::string Name;
  std::string Description;
  TAccessibleRole Role = arPushButton;
  TRect Bounds;  // in client coordinates
  TAccessibleStates States;
};

class TAccessibleTree {
 public:
  // The window's own name: its caption.
  virtual std::string Name() const = 0;
  virtual int ChildCount() const = 0;
  virtual TAccessibleItem Child(int Index) const = 0;
  // The child's states alone, as Child(Index).States, without copying its texts.
  virtual TAccessibleStates States(int Index) const = 0;
  // Runs the child as a key press would, soon after the call: a screen reader's request must
  // not wait for what the button does (a message box, say).
  virtual void DoDefaultAction(int Index) = 0;

 protected:
  ~TAccessibleTree() = default;
};

// What changed about an accessible child.
enum TAccessibleChange : std::uint8_t { acFocus, acState };

// For each child of Tree whose states differ from those in Announced (what screen readers last
// heard), calls Announce(Index, Was, Now), then keeps Now: a focus move changes two children.
template <class TAnnounce>
void AnnounceChangedStates(const TAccessibleTree& Tree, std::vector<TAccessibleStates>& Announced,
                           TAnnounce Announce) {
  const int Count = Tree.ChildCount();
  Announced.resize(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) {
    const TAccessibleStates Now = Tree.States(I);
    TAccessibleStates& Was = Announced[static_cast<std::size_t>(I)];
    if (Now == Was) continue;
    Announce(I, Was, Now);
    Was = Now;
  }
}

// The system colours where the window system has no scheme of its own: a light button face,
// black text, pale yellow hints.
inline TColor DefaultSysColor(int Index) {
  switch (Index) {
    case COLOR_BTNFACE:
      return RGB(240, 240, 240);
    case COLOR_INFOBK:
      return RGB(255, 255, 225);
    case COLOR_WINDOW:
      return clWhite;
    default:
      return clBlack;
  }
}

// A window owned by the launcher's, which the core draws: what it shows is what was presented.
struct TOwnedWindowSettings {
  std::string Title;  // names it for tools and screen readers: the hint's text
  TRect Bounds;       // in the owner's client coordinates, device pixels
};

class TOwnedWindow {
 public:
  virtual ~TOwnedWindow() = default;
  // Copies one rectangle of Frame (the size of the window's bounds) to the window, at once; the
  // window shows Frame from then on, also when it is uncovered: Frame lives as long as it.
  virtual void Present(const TFramebuffer& Frame, const TRect& Rect) = 0;
};

// A hint the platform draws itself: its text measured in its font (device pixels, one line),
// shown where the core placed it (PlaceHint, in the window's client coordinates).
class TSystemHint {
 public:
  virtual TSize TextSize(const std::string& Text) = 0;
  virtual void Show(const std::string& Text, const THintPlace& Place) = 0;
  virtual void Hide() = 0;

 protected:
  ~TSystemHint() = default;
};

// Message boxes the platform draws itself, owned by the window.
class TSystemBoxes {
 public:
  // A modal box; returns IDOK or IDCANCEL (closing it is Cancel).
  virtual int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) = 0;
  // The system's error box.
  virtual void ShowError(const std::string& Text, const std::string& Caption) = 0;

 protected:
  ~TSystemBoxes() = default;
};

// Memory the screen shows the window's client area from, laid out as a framebuffer: BGRX rows
// Stride bytes apart.
struct TScreenMemory {
  std::uint8_t* Pixels = nullptr;
  int Stride = 0;
};

class TBackend {
 public:
  virtual ~TBackend() = default;

  // Opens the top-level window as Settings describe it, its size fixed, and shows it at once.
  // Every event of the window, from now on and also while a message box is open, goes to
  // Events.
  virtual void OpenWindow(const TWindowSettings& Settings, TWindowEvents& Events) = 0;
  virtual void CloseWindow() = 0;
  // The dots per inch of the screen the window opens on (96 is a scale of 1), asked before
  // OpenWindow; the window's settings are in its device pixels.
  virtual int ScreenDpi() { return 96; }
  // Gives the open window's client area a new size in device pixels (after DpiChanged), its
  // top-left corner kept.
  virtual void ResizeClient(TSize) {}
  // Copies one rectangle of the framebuffer to the same place of the window, at once.
  virtual void Present(const TFramebuffer& Frame, const TRect& Rect) = 0;
  // Where the core may draw straight into what the screen shows, while the window is open; no
  // pixels (the default) when Present copies out of the core's own framebuffer instead.
  virtual TScreenMemory ScreenMemory() { return {}; }
  // Returns once the screen has read all that was presented out of ScreenMemory, which the core
  // is about to write.
  virtual void AwaitScreenRead() {}
  // Waits up to TimeoutMs (-1: no limit) for native events and reports all that came.
  virtual void WaitMessages(int TimeoutMs) = 0;

  // Where the pointer is now, in client coordinates, while it is over the window and nothing
  // covers the window there; nothing otherwise. Asked only when the window may have missed the
  // pointer's moves, never on a move.
  virtual std::optional<TPoint> PointerPosition() = 0;
  // The monitors as the window system reports them, each with its work area, in the client
  // coordinates of the open window: the core places what the window owns (the hint) on them.
  // None (the default) where the compositor places windows itself and tells no client where.
  virtual std::vector<TMonitor> MonitorsAroundWindow() { return {}; }

  // The font of the hint and the boxes at a screen of Dpi dots per inch: the system's small sans
  // where the window system has fonts, the built-in bitmap font (the default) where it has none.
  virtual std::unique_ptr<TTextFont> OpenTextFont(int Dpi) {
    return MakeBitmapFont(ScaleForDpi(Dpi));
  }
  // A popup owned by the open window (the hint), drawn by the core as it draws the window,
  // above everything and never taking the focus or the pointer; Settings' bounds are in the
  // window's client coordinates, which the backend maps to the screen where it has one. It
  // goes when it is destroyed, or with the window. Null where none can be opened, or where the
  // platform's own hint serves (SystemHint).
  virtual std::unique_ptr<TOwnedWindow> OpenPopup(const TOwnedWindowSettings& Settings) {
    (void)Settings;
    return nullptr;
  }
  // The platform's own hint, where it has one the user knows (Windows): the core then places it
  // but does not draw it. Null (the default): the core draws its own in a popup.
  virtual TSystemHint* SystemHint() { return nullptr; }

  // The platform's own message boxes, where it has boxes the user knows (Windows). Null (the
  // default): the core shows its own in a dialog the backend opens (OpenDialog).
  virtual TSystemBoxes* SystemBoxes() { return nullptr; }
  // A modal dialog owned by the open window, or by none before it opens (a message box), drawn by
  // the core: its events go to Events (in its client coordinates), and screen readers read Tree,
  // the dialog's Text their description of it. Settings' bounds are in the window's client
  // coordinates. While it is open the window only repaints: its input goes nowhere. Null where
  // no dialog can be opened.
  virtual std::unique_ptr<TOwnedWindow> OpenDialog(const TOwnedWindowSettings& Settings,
                                                   TWindowEvents& Events, TAccessibleTree& Tree,
                                                   const std::string& Text) {
    (void)Settings, (void)Events, (void)Tree, (void)Text;
    return nullptr;
  }
  // Says an error the core shows in its error box where the platform keeps such words too
  // (standard error); nothing by default.
  virtual void LogError(const std::string& Text) { (void)Text; }

  // Starts a program without waiting for it. A request with no Folder (the launcher's own could
  // not be found) must start nothing. Returns the failure the user has still to be told of;
  // nothing when the program started, when the user declined it (an elevation prompt), or when
  // the system has shown its own error already.
  virtual std::optional<TStartFailure> StartProgram(const TStartRequest& Request) = 0;
  // The folder that holds the launcher's executable, without a trailing separator unless it is
  // the root; empty when it cannot be found.
  virtual std::string LauncherFolder() = 0;
  // Whether a launcher of Folder (this one's own) runs already on this window system. If one
  // does, it has been asked to bring its window to the front. If none does, this launcher is
  // the one of Folder from now until it ends, and a later one will hand over to it. A backend
  // that cannot tell answers false.
  virtual bool HandOverToRunning(const std::string& Folder) {
    (void)Folder;
    return false;
  }
  virtual char PathDelimiter() = 0;
  // Opens the file at Path, a path as LauncherFolder gives them, to read its bytes; null, with
  // errno set, where it cannot.
  virtual std::FILE* OpenFile(const std::string& Path) { return std::fopen(Path.c_str(), "rb"); }

  virtual TColor SysColor(int Index) = 0;
  // A monotonic clock in milliseconds.
  virtual std::uint64_t NowMs() = 0;

  // The open window's accessible tree, or null once it closes; it lives until it is replaced.
  // A backend without an accessibility interface ignores it.
  virtual void SetAccessibleTree(TAccessibleTree* Tree) { (void)Tree; }
  // Tells screen readers that a child of the tree took the focus, or that its states changed.
  virtual void AccessibleChanged(int Child, TAccessibleChange Change) { (void)Child, (void)Change; }
};

// Makes the backend of the window system this program is linked with: each backend library
// defines it, and a program links exactly one. Returns null, and says why in Error, when the
// window system cannot be reached.
std::unique_ptr<TBackend> CreateBackend(std::string& Error);

}  // namespace vcl

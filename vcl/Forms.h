// The form (the launcher's window) and the application object with its message loop, idle
// processing and hints.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vcl/Controls.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TForm;

// A published field of a form: the layout reader creates the component of that name with its
// class and stores it there.
struct TFieldInfo {
  const char* Name;
  const TClassInfo* Class;
  void (*Set)(TForm& Form, TComponent* Component);
};

// A published method of a form, to which the layout binds events by name.
struct TMethodInfo {
  const char* Name;
  TMouseEvent::TCode Code;
};

enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
enum TFormBorderStyle : std::uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin
};
enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;
  int Charset = 1;  // DEFAULT_CHARSET
  TColor Color = clWindowText;
};

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  static const TClassInfo Info;
  const TClassInfo& ClassType() const override { return Info; }

  // The name of the form's layout among the application's resources; none by default.
  virtual const char* LayoutResource() const { return nullptr; }
  // The form's published fields and methods; a form class with a layout lists its own.
  virtual std::span<const TFieldInfo> PublishedFields() const { return {}; }
  virtual std::span<const TMethodInfo> PublishedMethods() const { return {}; }
  const TFieldInfo* FindField(const std::string& Name) const;
  const TMethodInfo* FindMethod(const std::string& Name) const;

  std::string Caption;
  TColor Color = clBtnFace;
  TFont Font;
  TIcon Icon;
  unsigned BorderIcons = (1u << biSystemMenu) | (1u << biMinimize) | (1u << biMaximize);
  TFormBorderStyle BorderStyle = bsSizeable;
  TPosition Position = poDesigned;
  int PixelsPerInch = 96;

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  void SetClientSize(int Width, int Height);

  // Opens the window (centred on the screen) and paints it.
  void Show();
  // Closes the window; closing the main form ends the application's message loop.
  void Close();
  bool Showing() const { return FShowing; }

  // Paints the background and every control in creation order, then presents Rect.
  void Repaint(const TRect& Rect);
  TRect ClientRect() const { return {0, 0, FClientWidth, FClientHeight}; }
  const TFramebuffer& Frame() const { return FFrame; }

  TFramebuffer* Surface() override { return &FFrame; }
  TColor ColorToRGB(TColor Color) override;
  void SurfaceChanged(const TRect& Rect) override;
  void InvalidateRect(const TRect& Rect) override;
  void ControlBoundsChanged(TControl& Control) override;
  // Repaints what was invalidated since the last time.
  void RepaintInvalidated();

 private:
  void FitClientToControls();

  TFramebuffer FFrame;
  bool FAutoSize = false;
  int FClientWidth = 0;
  int FClientHeight = 0;
  bool FShowing = false;
  bool FPainting = false;
  TRect FInvalid;
};

class TApplication : public TComponent, public TMessageSink {
 public:
  // Becomes the global Application while it lives. Forms read their layouts from Resources;
  // with CheckLayouts, pictures must fit the controls they belong to.
  TApplication(TBackend& Backend, const TResourceSource& Resources, bool CheckLayouts = false);
  ~TApplication() override;

  void Initialize() {}
  std::string Title;
  int HintPause = 500;
  int HintHidePause = 2500;

  // Creates a form of class T owned by the application, sets Reference to it before its
  // layout is read, and makes the first one the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    T* Instance = new T(this);
    Reference = Instance;
    LoadForm(*Instance);
  }
  TForm* MainForm() const { return FMainForm; }

  // Shows the main form and handles messages until it closes.
  void Run();
  // Handles the messages waiting now, then the idle step.
  void ProcessMessages();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags = MB_OK);
  void ShowException(const std::exception& E);
  // Starts a command line by the one rule of vcl/Launch.h; an empty one, or one that fails, is
  // ignored.
  void StartProgram(const std::string& CommandLine);

  TBackend& Backend() const { return FBackend; }
  TControl* MouseControl() const { return FMouseControl; }
  void ControlDestroyed(TControl& Control);

  // The one entry of the window's messages (TMessageSink).
  void WindowMessage(TMessage& Message) override;

 private:
  void LoadForm(TForm& Form);
  void RouteMouse(TMessage& Message);
  void TrackCursor(const TWMMouse& Mouse);
  void Idle();
  void UpdateMouseControl();
  void UpdateHint();
  void CancelHint();
  void PutHintAway();
  int NextTimeout() const;

  TBackend& FBackend;
  const TResourceSource& FResources;
  bool FCheckLayouts;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;

  TPoint FCursorPos;
  bool FCursorInWindow = false;
  TControl* FMouseControl = nullptr;

  enum THintState { hsNone, hsWaiting, hsShowing, hsDone } FHintState = hsNone;
  std::uint64_t FHintDeadline = 0;
};

// The one application object, set while it lives.
extern TApplication* Application;

}  // namespace vcl

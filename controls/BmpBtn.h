// The image button: a windowless control that shows one of three pictures, for the pointer
// elsewhere, over it, or pressing it, and raises OnMouseUp when the left button is released on it
// or when Enter or Space is released while it has the keyboard focus. Its handlers change what it
// shows and mark its area; the form paints it from there.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/Controls.h"

// Which picture a button means to show.
enum TBtnStateEnum : std::uint8_t { ssNull, ssNormal, ssMoveOn, ssPress };

// What a button does; the control only carries it, its owner acts on it. ssOpenFile opens File
// as a document with the system's own program for it.
enum TBtnFuncId : std::uint8_t { ssNotThing, ssExeFile, ssExitAp, ssOpenFile };

class TBmpBtn : public vcl::TGraphicControl {
 public:
  explicit TBmpBtn(vcl::TComponent* Owner);
  ~TBmpBtn() override;

  static const vcl::TClassInfo Info;
  const vcl::TClassInfo& ClassType() const override { return Info; }

  // The command line its owner starts; empty after construction.
  std::string File;
  TBtnFuncId FuncId = ssNotThing;
  // Where Confirm is not empty, its owner asks it (OK/Cancel, ConfirmCaption as the box's
  // caption) before acting, and acts only on OK.
  std::string Confirm;
  std::string ConfirmCaption;
  // This control's own mouse-up event, raised on a left-button release.
  vcl::TMouseEvent OnMouseUp;

  TBtnStateEnum State() const { return FState; }
  bool IsPushButton() const override { return true; }
  // Showing the pressed picture: from a press until the release or the pointer's leaving.
  bool Down() const override { return FDown; }
  void SetState(TBtnStateEnum Value);
  // As the layout stores State; a layout that leaves it out gets ssNormal once it is read, where
  // the button has its normal picture.
  void SetStoredState(TBtnStateEnum Value);
  void Loaded() override;

  // The pictures themselves, so that a layout can be read straight into them.
  vcl::TBitmap* GetNorBitMap() { return FNorBitMap; }
  vcl::TBitmap* GetMovBitMap() { return FMovBitMap; }
  vcl::TBitmap* GetPreBitMap() { return FPreBitMap; }
  // Takes the picture in (nullptr empties it), sizes the control to it and shows it.
  void SetNorBitMap(const vcl::TBitmap* Image);
  // These only take the picture in.
  void SetMovBitMap(const vcl::TBitmap* Image);
  void SetPreBitMap(const vcl::TBitmap* Image);

  // Draws what the button shows: the picture of its State, but bmpMoveOn after a release (while
  // State stays ssPress), and the picture it showed before where State's is empty (State then
  // becomes ssNull, and the next Paint draws the placeholder).
  void Paint() override;
  // A picture of the control's size covers it.
  bool Opaque() const override;
  // The placeholder: a white box with a one-pixel red outline.
  void DrawNull();
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  void CBtnEnter(vcl::TMessage Message);
  void CBtnLeave(vcl::TMessage Message);
  void CBtnDown(vcl::TWMMouse Message);
  void CBtnUp(vcl::TWMMouse Message);
  void CBtnDbl(vcl::TWMMouse Message);
  void CBtnKeyDown(vcl::TMessage& Message);
  void CBtnKeyUp(vcl::TMessage& Message);
  void CBtnFocus(vcl::TMessage Message);

 private:
  // What the button shows, which Paint draws: nothing yet, the placeholder, or a picture.
  enum TShown : std::uint8_t { shNothing, shPlaceholder, shNormal, shMoveOn, shPress };
  const vcl::TBitmap* PictureOf(TBtnStateEnum State) const;
  // The picture it shows, or nullptr for the placeholder or nothing.
  const vcl::TBitmap* ShownPicture() const;
  // Shows the picture of State from now on, to be painted after the event; an empty picture
  // changes nothing that shows.
  void Show(TBtnStateEnum State);
  // Paints at once (SetState and SetNorBitMap do), through the form. Where the form paints
  // nothing now (its layout is being read, or the button has no area), Paint runs straight
  // away, so that its rule for an empty picture holds at once; a button without a form draws
  // straight away too, which fails unless there is nothing to draw.
  void PaintNow();
  // Every drawing of a picture goes here, so that the focus cue stays over whichever shows.
  void DrawPicture(const vcl::TBitmap& Picture);
  // CM_PREPARE: the pointer-over picture read and made at the size it is drawn at, once for each
  // scale other than its own, so that the first time the pointer comes onto the button costs
  // what a later time does; and the normal picture kept at that size, for its leaving. The pressed
  // picture waits for its press: made now, it would add to what the window holds before anyone has
  // pointed at it. Nothing is made that would keep more than Budget bytes. The bytes kept, 0 when
  // nothing was made.
  std::size_t PrepareMoveOn(std::size_t Budget);
  // The press of a key: the pressed picture until Release.
  void ShowPressedAsKey();
  // The end of a key's press, or of any press cut short: the picture for the pointer's place,
  // and the event if Fire.
  void Release(bool Fire);

  TBtnStateEnum FState = ssNull;
  bool FStateStored = false;
  TShown FShown = shNothing;
  bool FDown = false;
  vcl::TBitmap* FNorBitMap;
  vcl::TBitmap* FMovBitMap;
  vcl::TBitmap* FPreBitMap;
  vcl::TBitmap FCued;       // the picture shown with the focus cue drawn into it
  int FMoveOnReadyDpi = 0;  // the scale the pointer-over picture was made ready for; 0: none
  bool FMouseInside = false;
  // What holds the button down: the left mouse button, or a key; never both, so one press
  // starts once.
  bool FMouseHeld = false;
  vcl::TKeyCode FPressKey{};  // Enter or Space, held down on the button
};

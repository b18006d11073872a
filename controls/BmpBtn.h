// The image button: a windowless control that shows one of three pictures, for the pointer
// elsewhere, over it, or pressing it, and raises OnMouseUp when the left button is released on it
// or when Enter or Space is released while it has the keyboard focus.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/Controls.h"

// Which picture a button means to show.
enum TBtnStateEnum : std::uint8_t { ssNull, ssNormal, ssMoveOn, ssPress };

// What a button does; the control only carries it, its owner acts on it.
enum TBtnFuncId : std::uint8_t { ssNotThing, ssExeFile, ssExitAp };

class TBmpBtn : public vcl::TGraphicControl {
 public:
  explicit TBmpBtn(vcl::TComponent* Owner);
  ~TBmpBtn() override;

  static const vcl::TClassInfo Info;
  const vcl::TClassInfo& ClassType() const override { return Info; }

  // The command line its owner starts; empty after construction.
  std::string File;
  TBtnFuncId FuncId = ssNotThing;
  // This control's own mouse-up event, raised on a left-button release.
  vcl::TMouseEvent OnMouseUp;

  TBtnStateEnum State() const { return FState; }
  bool IsPushButton() const override { return true; }
  // Showing the pressed picture: from a press until the release or the pointer's leaving.
  bool Down() const override { return FDown; }
  void SetState(TBtnStateEnum Value);

  // The pictures themselves, so that a layout can be read straight into them.
  vcl::TBitmap* GetNorBitMap() { return FNorBitMap; }
  vcl::TBitmap* GetMovBitMap() { return FMovBitMap; }
  vcl::TBitmap* GetPreBitMap() { return FPreBitMap; }
  // Takes the picture in (nullptr empties it), sizes the control to it and shows it.
  void SetNorBitMap(const vcl::TBitmap* Image);
  // These only take the picture in.
  void SetMovBitMap(const vcl::TBitmap* Image);
  void SetPreBitMap(const vcl::TBitmap* Image);

  // Presses and releases the button at once, as Enter does: shows bmpPress, then the picture
  // the pointer's place calls for, and raises OnMouseUp as a left release at its centre would.
  // What an accessibility "press" action calls.
  void Click() override;

  void Paint() override;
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
  // Draws Picture now, or sets ssNull and draws nothing when it is empty.
  void PaintPicture(const vcl::TBitmap& Picture);
  // Every drawing of a picture goes here, so that the focus cue stays over whichever shows.
  void DrawPicture(const vcl::TBitmap& Picture);
  // The release of a key press: the picture for the pointer's place, and the event if Fire.
  // The press of a key: the pressed picture until ReleaseAsKey.
  void ShowPressedAsKey();
  void ReleaseAsKey(bool Fire);

  TBtnStateEnum FState = ssNull;
  bool FDown = false;
  vcl::TBitmap* FNorBitMap;
  vcl::TBitmap* FMovBitMap;
  vcl::TBitmap* FPreBitMap;
  const vcl::TBitmap* FShown = nullptr;  // the picture on screen, to redraw as the cue changes
  vcl::TBitmap FCued;                    // the picture shown with the focus cue drawn into it
  bool FMouseInside = false;
  vcl::TKeyCode FPressKey{};  // Enter or Space, held down on the button
};

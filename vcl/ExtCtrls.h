// The picture control.
#pragma once

#include "vcl/Controls.h"

namespace vcl {

class TImage : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

  static const TClassInfo Info;
  const TClassInfo& ClassType() const override { return Info; }

  const TBitmap& Picture() const { return FPicture; }
  // Takes the picture in; with AutoSize on, the control takes its size.
  void SetPicture(const TBitmap* Value);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Center() const { return FCenter; }
  void SetCenter(bool Value);

  void Paint() override;
  // A picture of the control's size covers it: 24-bit pictures have no transparent pixels.
  bool Opaque() const override;

 private:
  void PictureChanged();

  TBitmap FPicture;
  bool FAutoSize = false;
  bool FCenter = false;
};

}  // namespace vcl

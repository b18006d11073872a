#include "vcl/ExtCtrls.h"

#include "vcl/Properties.h"

namespace vcl {
namespace {

const TPropInfo kImageProps[] = {
    {"AutoSize", [](TObject& I, TPropertyReader& R,
                    const TLayoutValue& V) { static_cast<TImage&>(I).SetAutoSize(R.Bool(V)); }},
    {"Center", [](TObject& I, TPropertyReader& R,
                  const TLayoutValue& V) { static_cast<TImage&>(I).SetCenter(R.Bool(V)); }},
    {"Picture",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       auto& Image = static_cast<TImage&>(I);
       TBitmap Picture;
       R.ReadPicture(Picture, V, Image);
       Image.SetPicture(&Picture);
     }},
};

}  // namespace

const TClassInfo TImage::Info =
    MakeClassInfo("TImage", &TGraphicControl::Info, kImageProps, CreateInstance<TImage>);

void TImage::SetPicture(const TBitmap* Value) {
  FPicture.Assign(Value);
  PictureChanged();
}

void TImage::SetAutoSize(bool Value) {
  FAutoSize = Value;
  PictureChanged();
}

void TImage::SetCenter(bool Value) {
  FCenter = Value;
  Invalidate();
}

void TImage::PictureChanged() {
  if (FAutoSize && !FPicture.Empty()) SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
  Invalidate();
}

bool TImage::Opaque() const {
  return !FPicture.Empty() && FPicture.Width() == Width() && FPicture.Height() == Height();
}

void TImage::Paint() {
  int X = 0;
  int Y = 0;
  if (FCenter) {
    X = (Width() - FPicture.Width()) / 2;
    Y = (Height() - FPicture.Height()) / 2;
  }
  Canvas()->Draw(X, Y, FPicture);
}

}  // namespace vcl

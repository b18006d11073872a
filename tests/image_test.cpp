// The picture control on a form: what it covers and what the form fills around it.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "backends/headless/HeadlessBackend.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"

using namespace vcl;

namespace {

using testing_support::Solid;

const TColor kFace = RGB(240, 240, 240);
const TColor kBackdrop = RGB(200, 30, 30);
const TColor kSmall = RGB(30, 30, 200);

TImage* AddImage(TForm* Form, TRect Bounds, const TBitmap& Picture, bool Center = false) {
  auto* Image = new TImage(Form);
  Image->SetParent(Form);
  Image->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  Image->SetCenter(Center);
  Image->SetPicture(&Picture);
  return Image;
}

}  // namespace

// A picture of its control's size covers it, so the form fills only around the one that covers
// most of what it paints; a smaller, centred picture leaves the form's colour around it.
TEST(Image, TheFormFillsAroundWhatAPictureCoversAndUnderWhatItDoesNot) {
  THeadlessBackend Backend;
  TApplication App(Backend, EmbeddedResources());
  TForm* Form = nullptr;
  App.CreateForm(Form);
  Form->SetClientSize(40, 30);
  const TBitmap Backdrop = Solid(30, 20, kBackdrop), Small = Solid(4, 4, kSmall);
  const TImage* Large = AddImage(Form, {4, 3, 34, 23}, Backdrop);
  const TImage* Centred = AddImage(Form, {10, 24, 20, 30}, Small, true);
  EXPECT_TRUE(Large->Opaque());
  EXPECT_FALSE(Centred->Opaque());
  Form->Show();

  const struct {
    int X, Y;
    TColor Want;
  } Points[] = {
      {0, 0, kFace},     {39, 0, kFace},      {2, 10, kFace},      {36, 10, kFace}, {20, 1, kFace},
      {4, 3, kBackdrop}, {33, 22, kBackdrop}, {20, 12, kBackdrop}, {34, 23, kFace}, {10, 24, kFace},
      {13, 25, kSmall},  {16, 28, kSmall},    {19, 29, kFace},
  };
  for (const auto& P : Points)
    EXPECT_EQ(Backend.Screen.Pixel(P.X, P.Y), P.Want) << P.X << ", " << P.Y;
}

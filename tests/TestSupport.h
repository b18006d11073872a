// Shared by the tests: the launcher on the headless backend, and the committed pictures.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "launcher/Main.h"
#include "vcl/Application.h"

namespace testing_support {

inline std::vector<std::uint8_t> ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// A picture from resources/pictures, read from the file itself rather than the embedded copy.
inline vcl::TBitmap Picture(const std::string& Name) {
  vcl::TBitmap B;
  const auto Bytes = ReadFile(std::string(VELTRIX_RESOURCES) + "/pictures/" + Name);
  B.LoadFromBytes(Bytes);
  return B;
}

// A picture of W x H pixels all of colour C.
inline vcl::TBitmap Solid(int W, int H, vcl::TColor C) {
  vcl::TBitmap B;
  B.SetSize(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      std::uint8_t* P = B.Row(Y) + X * 3;
      P[0] = vcl::GetBValue(C);
      P[1] = vcl::GetGValue(C);
      P[2] = vcl::GetRValue(C);
    }
  return B;
}

// Pixels of Frame that differ from Picture placed with its top-left corner at (X, Y).
inline int Mismatches(const vcl::TFramebuffer& Frame, const vcl::TBitmap& Pic, int X, int Y) {
  int Count = 0;
  for (int Row = 0; Row < Pic.Height(); ++Row)
    for (int Col = 0; Col < Pic.Width(); ++Col)
      if (Frame.Pixel(X + Col, Y + Row) != Pic.Pixel(Col, Row)) ++Count;
  return Count;
}

// Posts to Backend what a window system reports when Windows would send the mouse message Msg
// at P with the key state flags Keys.
inline void PostMouse(vcl::THeadlessBackend& Backend, unsigned Msg, vcl::TPoint P,
                      vcl::WPARAM Keys = 0) {
  using namespace vcl;
  const TShiftState Shift = KeysToShiftState(Keys);
  struct TButtonMessage {
    unsigned Msg;
    TMouseButton Button;
    void (THeadlessBackend::*Post)(TMouseButton, TPoint, TShiftState);
  };
  const TButtonMessage Buttons[] = {
      {WM_LBUTTONDOWN, mbLeft, &THeadlessBackend::PostButtonDown},
      {WM_LBUTTONUP, mbLeft, &THeadlessBackend::PostButtonUp},
      {WM_LBUTTONDBLCLK, mbLeft, &THeadlessBackend::PostButtonDouble},
      {WM_RBUTTONDOWN, mbRight, &THeadlessBackend::PostButtonDown},
      {WM_RBUTTONUP, mbRight, &THeadlessBackend::PostButtonUp},
      {WM_RBUTTONDBLCLK, mbRight, &THeadlessBackend::PostButtonDouble},
      {WM_MBUTTONDOWN, mbMiddle, &THeadlessBackend::PostButtonDown},
      {WM_MBUTTONUP, mbMiddle, &THeadlessBackend::PostButtonUp},
      {WM_MBUTTONDBLCLK, mbMiddle, &THeadlessBackend::PostButtonDouble},
  };
  if (Msg == WM_MOUSEMOVE) return Backend.PostPointerMove(P, Shift);
  for (const TButtonMessage& B : Buttons)
    if (B.Msg == Msg) return (Backend.*B.Post)(B.Button, P, Shift);
  ADD_FAILURE() << "not a mouse message: " << Msg;
}

// The launcher window shown on a headless backend.
class LauncherTest : public ::testing::Test {
 protected:
  // Also used by table tests to start each case afresh.
  void SetUp() override {
    App.reset();
    Backend = vcl::THeadlessBackend();
    App = std::make_unique<vcl::TApplication>(Backend, vcl::EmbeddedResources());
    App->Title = "Veltrix";
    App->CreateForm(Form1);
    Form1->Show();
  }
  void TearDown() override { App.reset(); }

  TBmpBtn& Button(int N) {
    return *static_cast<TBmpBtn*>(Form1->FindComponent("BmpBtn" + std::to_string(N)));
  }
  vcl::TPoint Centre(const vcl::TControl& C) {
    return {C.Left() + C.Width() / 2, C.Top() + C.Height() / 2};
  }

  void Send(unsigned Msg, vcl::TPoint P, vcl::WPARAM Keys = 0) {
    testing_support::PostMouse(Backend, Msg, P, Keys);
    App->ProcessMessages();
  }
  void MoveTo(vcl::TPoint P) { Send(vcl::WM_MOUSEMOVE, P); }
  void Click(vcl::TPoint P) {
    MoveTo(P);
    Send(vcl::WM_LBUTTONDOWN, P, vcl::MK_LBUTTON);
    Send(vcl::WM_LBUTTONUP, P);
  }
  void Wait(int Ms) {
    Backend.Advance(Ms);
    App->ProcessMessages();
  }
  int ScreenMismatches(const std::string& Name, const vcl::TControl& At) {
    return Mismatches(Backend.Screen, testing_support::Picture(Name), At.Left(), At.Top());
  }

  vcl::THeadlessBackend Backend;
  std::unique_ptr<vcl::TApplication> App;
};

}  // namespace testing_support

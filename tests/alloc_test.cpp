// The per-event path of a button (enter, leave, press, release) allocates nothing once each of
// its pictures has been drawn twice (the second drawing keeps it); resampling a picture holds
// nothing of its size but the result, and a first drawing nothing of its size at all; memory
// that runs out is told as what could not be done. This test program counts every heap
// allocation through its own global operator new, which can also refuse large ones.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "TestSupport.h"
#include "launcher/Veltrix.h"
#include "vcl/PackedResources.h"

namespace {
long Allocations = 0;
// While Recording, the size of each allocation, up to the first kKept of them.
constexpr int kKept = 4096;
bool Recording = false;
std::size_t Kept[kKept];
int KeptCount = 0;
std::size_t Largest = SIZE_MAX;  // the largest allocation that may succeed
}  // namespace

void* operator new(std::size_t Size) {
  ++Allocations;
  if (Recording && KeptCount < kKept) Kept[KeptCount++] = Size;
  if (Size > Largest) throw std::bad_alloc();
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
// Arrays through the same count: the sanitizers' runtime would otherwise serve them unseen. So
// do the forms that return null (a stable sort's buffer), which the deletes below free.
void* operator new[](std::size_t Size) { return operator new(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    return operator new(Size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept {
  return operator new(Size, Tag);
}
// Out of line: where GCC inlines them next to the operator new above, it takes their free for
// a mismatch.
[[gnu::noinline]] void operator delete(void* P) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete(void* P, std::size_t) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete[](void* P) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

using namespace vcl;
using testing_support::LauncherTest;

TEST_F(LauncherTest, EnterPressReleaseAndLeaveAllocateNothing) {
  TBmpBtn& B = Button(1);
  B.FuncId = ssNotThing;  // starting a program is the handler's business, not the button's
  const TPoint On = Centre(B);
  const TPoint Off{400, 100};
  const unsigned Steps[][2] = {{WM_MOUSEMOVE, 1},     {WM_LBUTTONDOWN, 1}, {WM_LBUTTONUP, 1},
                               {WM_LBUTTONDBLCLK, 1}, {WM_LBUTTONUP, 1},   {WM_MOUSEMOVE, 0}};
  // A picture's first drawing reads it through and keeps nothing; its second unpacks it to keep
  // (the pointer-over one's in the first round, the pressed one's in the second). From the third
  // round on nothing is allocated.
  for (int Round = 0; Round < 4; ++Round)
    for (const auto& Step : Steps) {
      const TPoint At = Step[1] ? On : Off;
      testing_support::PostMouse(Backend, Step[0], At);  // posting is the test's own work
      Backend.Presents.clear();
      const long Before = Allocations;
      App->ProcessMessages();
      const bool FirstDraw = Round == 0 && (Step[0] == WM_LBUTTONDOWN || &Step == &Steps[0]);
      if (FirstDraw) {
        EXPECT_GT(Allocations - Before, 0) << "message " << std::hex << Step[0];
      } else if (Round >= 2) {
        EXPECT_EQ(Allocations - Before, 0)
            << "round " << Round << ", message " << std::hex << Step[0];
      }
    }
  EXPECT_EQ(B.State(), ssNormal);

  // The count is live: the release handler that starts a program does allocate.
  B.FuncId = ssExeFile;
  testing_support::PostMouse(Backend, WM_LBUTTONDOWN, On);
  testing_support::PostMouse(Backend, WM_LBUTTONUP, On);
  const long Before = Allocations;
  App->ProcessMessages();
  EXPECT_GT(Allocations, Before);
}

// Down to a scale between one and two and up to three: the result is the one allocation of more
// than a few rows of the picture.
TEST(ResampleMemory, NoTemporaryOfThePicturesSize) {
  const TBitmap Backdrop = testing_support::Picture("2x/backdrop.bmp");
  const int RowBytes = Backdrop.Width() * 3;
  for (const TScale Scale : {TScale{72}, TScale{144}}) {  // of the double size: 1.5 and 3
    const int Width = Scale.ToDevice(Backdrop.Width()), Height = Scale.ToDevice(Backdrop.Height());
    KeptCount = 0;
    Recording = true;
    const TBitmap Made = Resample(Backdrop, Width, Height);
    Recording = false;
    ASSERT_LT(KeptCount, kKept);
    int Large = 0;
    for (int I = 0; I < KeptCount; ++I)
      if (const std::size_t Size = Kept[I]; Size > static_cast<std::size_t>(8 * RowBytes)) {
        ++Large;
        EXPECT_EQ(Size, static_cast<std::size_t>(Width) * Height * 3);
      }
    EXPECT_EQ(Large, 1) << Width << " x " << Height;
  }
}

// The first drawing of the backdrop at 144 dpi, resampled from the double-size picture, holds
// no more at once than a block of it unpacked and a few rows; the second keeps the picture at
// that size, made as the first was, without unpacking the double-size picture whole.
TEST(ResampleMemory, AFirstDrawingHoldsNothingOfThePicturesSize) {
  TBitmap Backdrop;
  Backdrop.LoadFromResource(EmbeddedResources(), "pictures/backdrop.bmp");
  Backdrop.SetDoubleSizeSource(&EmbeddedResources(), "pictures/2x/backdrop.bmp");
  const TScale Scale{144};
  const int Width = Scale.ToDevice(Backdrop.Width()), Height = Scale.ToDevice(Backdrop.Height());
  struct TNothing final : TRowSink {
    void Take(int, const std::uint8_t*) override {}
  } Sink;
  for (const bool First : {true, false}) {
    KeptCount = 0;
    Recording = true;
    Backdrop.DeviceRows(Width, Height, 0, Height, Sink);
    Recording = false;
    ASSERT_LT(KeptCount, kKept);
    const std::size_t Most = *std::max_element(Kept, Kept + KeptCount);
    const auto PictureBytes = static_cast<std::size_t>(Width) * Height * 3;
    if (First) {
      EXPECT_LT(Most, kPackedBlockLimit + 64 * 1024);
    } else {
      EXPECT_GE(Most, PictureBytes);
      EXPECT_LT(Most, static_cast<std::size_t>(2 * Backdrop.Width()) * 2 * Backdrop.Height() * 3);
    }
  }
}

// At 960 dpi the frame alone is 6410 x 4810 pixels, 123 MB: where the machine cannot give that,
// the error box says what failed, not the name of a C++ exception. Opening there, or moving to
// such a screen.
TEST(OutOfMemory, TheErrorBoxSaysWhatCouldNotBeDrawnAndAtWhatScale) {
  for (bool Moved : {false, true}) {
    THeadlessBackend Backend;
    if (Moved)
      Backend.PostDpiChange(960);
    else
      Backend.Dpi = 960;
    Largest = 64 << 20;
    launcher::RunLauncher(Backend, EmbeddedResources());
    Largest = SIZE_MAX;
    ASSERT_EQ(Backend.Errors.size(), 1u) << Moved;
    EXPECT_EQ(Backend.Errors[0].Text, "Not enough memory to draw the window at 960 dpi.") << Moved;
  }
}

// The pictures made ready after the first frame are kept within half the frame's bytes however
// many buttons there are, the pointer's nearest first: 25 buttons at 144 dpi would otherwise keep
// twice the frame. The one under the pointer, made last, then draws its first hover without
// making anything.
TEST(PreparedMemory, WithinHalfTheFrameThePointersButtonFirst) {
  THeadlessBackend Backend{TSize{3840, 2160}};
  Backend.Dpi = 144;
  TApplication App(Backend, EmbeddedResources());
  TForm1* Form1 = nullptr;
  App.CreateForm(Form1);
  auto Button = [&](int N) {
    return static_cast<TBmpBtn*>(Form1->FindComponent("BmpBtn" + std::to_string(N)));
  };
  TBmpBtn* Last = nullptr;
  for (int I = 0; I < 20; ++I) {  // over the heading, each a copy of the first; the last apart
    Last = new TBmpBtn(Form1);
    Last->SetParent(Form1);
    Last->SetLeft(I < 19 ? 0 : 300);
    Last->SetTop(I % 3 * 20);
    Last->SetNorBitMap(Button(1)->GetNorBitMap());
    Last->SetMovBitMap(Button(1)->GetMovBitMap());
  }
  Form1->Show();
  const TRect D = Last->DeviceBounds();
  Backend.PostPointerMove({(D.Left + D.Right) / 2, (D.Top + D.Bottom) / 2});
  App.ProcessMessages();
  Backend.PostPaint({0, 0, Backend.Window.ClientWidth, Backend.Window.ClientHeight});
  const auto PictureBytes = static_cast<std::size_t>(D.Width()) * D.Height() * 3;
  std::size_t KeptBytes = 0;
  for (int Turn = 0; Turn < 40; ++Turn) {
    KeptCount = 0;
    Recording = true;
    App.ProcessMessages();
    Recording = false;
    ASSERT_LT(KeptCount, kKept);
    for (int I = 0; I < KeptCount; ++I)
      if (Kept[I] == PictureBytes) KeptBytes += Kept[I];
  }
  const TFramebuffer& Frame = Form1->Frame();
  EXPECT_GT(KeptBytes, 0u);
  EXPECT_LE(KeptBytes, static_cast<std::size_t>(Frame.Width) * Frame.Height * 2);

  // Off the button and back: its pictures were made ready, so neither way makes one.
  Backend.PostPointerMove({D.Right + 40, D.Top});
  App.ProcessMessages();
  KeptCount = 0;
  Recording = true;
  Backend.PostPointerMove({(D.Left + D.Right) / 2, (D.Top + D.Bottom) / 2});
  App.ProcessMessages();
  Recording = false;
  EXPECT_EQ(std::count(Kept, Kept + KeptCount, PictureBytes), 0);
  EXPECT_EQ(Last->State(), ssMoveOn);
}

// The per-event path of a button (enter, leave, press, release) allocates nothing, and memory
// that runs out is told as what could not be done. This test program counts every heap
// allocation through its own global operator new, which can also refuse large ones.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "TestSupport.h"
#include "launcher/Veltrix.h"

namespace {
long Allocations = 0;
std::size_t Largest = SIZE_MAX;  // the largest allocation that may succeed
}  // namespace

void* operator new(std::size_t Size) {
  ++Allocations;
  if (Size > Largest) throw std::bad_alloc();
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }

using namespace vcl;
using testing_support::LauncherTest;

TEST_F(LauncherTest, EnterPressReleaseAndLeaveAllocateNothing) {
  TBmpBtn& B = Button(1);
  B.FuncId = ssNotThing;  // starting a program is the handler's business, not the button's
  const TPoint On = Centre(B);
  const TPoint Off{400, 100};
  const unsigned Steps[][2] = {{WM_MOUSEMOVE, 1},     {WM_LBUTTONDOWN, 1}, {WM_LBUTTONUP, 1},
                               {WM_LBUTTONDBLCLK, 1}, {WM_LBUTTONUP, 1},   {WM_MOUSEMOVE, 0}};
  for (int Round = 0; Round < 3; ++Round)
    for (const auto& Step : Steps) {
      const TPoint At = Step[1] ? On : Off;
      testing_support::PostMouse(Backend, Step[0], At);  // posting is the test's own work
      Backend.Presents.clear();
      const long Before = Allocations;
      App->ProcessMessages();
      EXPECT_EQ(Allocations - Before, 0) << "message " << std::hex << Step[0];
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

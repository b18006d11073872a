// The per-event path of a button (enter, leave, press, release) allocates nothing. This test
// program counts every heap allocation through its own global operator new.
#include <cstdlib>
#include <new>

#include "TestSupport.h"

namespace {
long Allocations = 0;
}

void* operator new(std::size_t Size) {
  ++Allocations;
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

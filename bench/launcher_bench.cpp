// How long the launcher's own work takes, on the headless backend (no window system cost):
// start-up to the first frame, one button event, and a whole-window repaint; each on a screen
// of 96 dpi (the design scale), 144 (pictures averaged down from the double-size ones) and 192.
#include <benchmark/benchmark.h>

#include "backends/headless/HeadlessBackend.h"
#include "launcher/Main.h"
#include "vcl/Application.h"

using namespace vcl;

namespace {

struct TLauncher {
  THeadlessBackend Backend;
  TApplication App{Backend, EmbeddedResources()};
  explicit TLauncher(int Dpi) {
    Backend.Dpi = Dpi;
    App.CreateForm(Form1);
    Form1->Show();
  }
};

void StartUpToFirstFrame(benchmark::State& State) {
  for (auto _ : State) {
    TLauncher Launcher(static_cast<int>(State.range(0)));
    benchmark::DoNotOptimize(Launcher.Backend.Screen.Data());
  }
}
BENCHMARK(StartUpToFirstFrame)->Arg(96)->Arg(144)->Arg(192)->Unit(benchmark::kMillisecond);

// One enter and one leave of a button: two pictures painted and presented, each by the form
// after its message, as the application has it do after each event.
void EnterAndLeave(benchmark::State& State) {
  TLauncher Launcher(static_cast<int>(State.range(0)));
  TBmpBtn& Button = *Form1->BmpBtn1;
  for (auto _ : State) {
    Button.Perform(CM_MOUSEENTER);
    Form1->Update();
    Button.Perform(CM_MOUSELEAVE);
    Form1->Update();
    Launcher.Backend.Presents.clear();
  }
}
BENCHMARK(EnterAndLeave)->Arg(96)->Arg(144)->Arg(192);

// The pointer onto a button and off it again, through the application: the window's events,
// enter and leave, the pictures and what the backend is told of them.
void PointerOnAndOff(benchmark::State& State) {
  TLauncher Launcher(96);
  const TPoint On{120, 210};
  const TPoint Off{400, 100};
  for (auto _ : State) {
    Launcher.Backend.PostPointerMove(On);
    Launcher.App.ProcessMessages();
    Launcher.Backend.PostPointerMove(Off);
    Launcher.App.ProcessMessages();
    Launcher.Backend.Presents.clear();
  }
}
BENCHMARK(PointerOnAndOff);

// The double-size backdrop read through, unpacked a block at a time and its rows added up, as a
// first drawing of it reads it. Before anything here unpacks it whole, which ResampleBackdrop does.
void ReadThroughBackdrop(benchmark::State& State) {
  for (auto _ : State) {
    const auto Reader = EmbeddedResources().Open("pictures/2x/backdrop.bmp");
    while (!Reader->Next().empty()) {
    }
  }
}
BENCHMARK(ReadThroughBackdrop)->Unit(benchmark::kMillisecond);

// The backdrop's first drawing at a scale between one and three: read through and resampled a
// row at a time, each row handed on (here to nothing).
void FirstDrawingOfBackdrop(benchmark::State& State) {
  const TScale Scale{static_cast<int>(State.range(0))};
  const int Width = Scale.ToDevice(640), Height = Scale.ToDevice(480);
  struct TNothing final : TRowSink {
    void Take(int, const std::uint8_t* Row) override { benchmark::DoNotOptimize(Row); }
  } Sink;
  for (auto _ : State) {
    TBitmap Backdrop;
    Backdrop.LoadFromResource(EmbeddedResources(), "pictures/backdrop.bmp");
    Backdrop.SetDoubleSizeSource(&EmbeddedResources(), "pictures/2x/backdrop.bmp");
    Backdrop.DeviceRows(Width, Height, 0, Height, Sink);
  }
}
BENCHMARK(FirstDrawingOfBackdrop)->Arg(120)->Arg(144)->Arg(168)->Unit(benchmark::kMillisecond);

// The double-size backdrop made into the device size of a scale between one and three, as the
// first frame at 120, 144 or 168 dpi (and at 288) makes it.
void ResampleBackdrop(benchmark::State& State) {
  TBitmap Backdrop;
  Backdrop.LoadFromLastingBytes(EmbeddedResources().Find("pictures/2x/backdrop.bmp"));
  const TScale Scale{static_cast<int>(State.range(0))};
  const int Width = Scale.ToDevice(640), Height = Scale.ToDevice(480);
  for (auto _ : State) benchmark::DoNotOptimize(Resample(Backdrop, Width, Height).Row(0));
}
BENCHMARK(ResampleBackdrop)->Arg(120)->Arg(144)->Arg(168)->Arg(288)->Unit(benchmark::kMillisecond);

// An expose of the whole window.
void Repaint(benchmark::State& State) {
  TLauncher Launcher(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    Form1->Repaint(Form1->ClientRect());
    Launcher.Backend.Presents.clear();
  }
}
BENCHMARK(Repaint)->Arg(96)->Arg(144)->Arg(192)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The launcher window as a whole: its first frame, and what each button does on release.
#include <cstring>

#include "TestSupport.h"
#include "launcher/Veltrix.h"

using namespace vcl;
using testing_support::LauncherTest;
using testing_support::Picture;

namespace {

TColor BtnFace() { return RGB(240, 240, 240); }

}  // namespace

TEST_F(LauncherTest, OpensOneCentredWindowOfTheLayoutsSize) {
  EXPECT_EQ(Backend.WindowsOpened, 1);
  EXPECT_EQ(Backend.Window.Title, "Veltrix");
  EXPECT_EQ(Backend.Window.ClientWidth, 641);
  EXPECT_EQ(Backend.Window.ClientHeight, 481);
  const std::vector<TIconEntry>& Icons = Backend.Window.Icon.Images();
  ASSERT_EQ(Icons.size(), 8u);  // 16 to 256
  EXPECT_EQ(DecodeIconImage(Icons.front()).Argb.size(), 16u * 16u);
  EXPECT_EQ(DecodeIconImage(Icons.back()).Argb.size(), 256u * 256u);
  EXPECT_EQ(Backend.Origin, (TPoint{(1024 - 641) / 2, (768 - 481) / 2}));
  for (int N = 1; N <= 5; ++N) EXPECT_EQ(Button(N).State(), ssNormal) << N;
}

TEST_F(LauncherTest, FirstFrameIsThePicturesAtTheirPlaces) {
  // Painted in creation order, later ones over earlier ones.
  struct TPlaced {
    const char* Picture;
    int X, Y;
  };
  const TPlaced Layout[] = {{"backdrop.bmp", 1, 0},         {"heading.bmp", 1, 1},
                            {"BmpBtn1-normal.bmp", 1, 179}, {"BmpBtn2-normal.bmp", 1, 299},
                            {"BmpBtn3-normal.bmp", 1, 360}, {"BmpBtn4-normal.bmp", 0, 421},
                            {"BmpBtn5-normal.bmp", 1, 239}};
  TFramebuffer Expected(641, 481);
  for (int Y = 0; Y < 481; ++Y)
    for (int X = 0; X < 641; ++X) Expected.SetPixel(X, Y, RGB(240, 240, 240));
  for (const TPlaced& Place : Layout) {
    const TBitmap Pic = Picture(Place.Picture);
    for (int Y = 0; Y < Pic.Height(); ++Y)
      for (int X = 0; X < Pic.Width(); ++X)
        Expected.SetPixel(Place.X + X, Place.Y + Y, Pic.Pixel(X, Y));
  }
  int Wrong = 0;
  for (int Y = 0; Y < 481; ++Y)
    for (int X = 0; X < 641; ++X) Wrong += Backend.Screen.Pixel(X, Y) != Expected.Pixel(X, Y);
  EXPECT_EQ(Wrong, 0);

  // The edges that are easy to get wrong by one pixel.
  const TBitmap Backdrop = Picture("backdrop.bmp");
  const TBitmap Exit = Picture("BmpBtn4-normal.bmp");
  for (int X = 1; X <= 237; ++X) {
    EXPECT_EQ(Backend.Screen.Pixel(X, 359), Backdrop.Pixel(X - 1, 359))
        << "strip above BmpBtn3, x " << X;
    EXPECT_EQ(Backend.Screen.Pixel(X, 420), Backdrop.Pixel(X - 1, 420))
        << "strip above BmpBtn4, x " << X;
  }
  for (int Y = 421; Y < 481; ++Y)
    EXPECT_EQ(Backend.Screen.Pixel(0, Y), Exit.Pixel(0, Y - 421)) << Y;
  for (int Y = 0; Y < 421; ++Y)
    EXPECT_EQ(Backend.Screen.Pixel(0, Y), BtnFace()) << "column 0, y " << Y;
  for (int X = 237; X < 641; ++X)
    EXPECT_EQ(Backend.Screen.Pixel(X, 480), BtnFace()) << "row 480, x " << X;
  EXPECT_EQ(Backend.Screen.Pixel(236, 480), Exit.Pixel(236, 59));
}

TEST_F(LauncherTest, ButtonsStartTheirProgramsFromTheLaunchersFolder) {
  struct TCase {
    int Button;
    std::string Program;
    std::vector<std::string> Arguments;
    bool FileBrowser;
  };
  const TCase Cases[] = {
      {1, "/disc/Tovarin Navigator/Tovarin-Nav.exe", {}, false},
      {2, "/disc/USB Driver/installDriver.exe", {}, false},
      {3, "explorer.exe", {"./"}, true},
  };
  for (const TCase& C : Cases) {
    Backend.Starts.clear();
    Click(Centre(Button(C.Button)));
    ASSERT_EQ(Backend.Starts.size(), 1u) << "BmpBtn" << C.Button;
    EXPECT_EQ(Backend.Starts[0].Program, C.Program);
    EXPECT_EQ(Backend.Starts[0].Arguments, C.Arguments);
    EXPECT_EQ(Backend.Starts[0].Folder, "/disc");
    EXPECT_EQ(Backend.Starts[0].FileBrowser, C.FileBrowser);
    EXPECT_TRUE(Backend.WindowOpen);
  }
  EXPECT_TRUE(Backend.MessageBoxes.empty());
}

// One rule serves every button, from its FuncId, File and confirmation alone, whichever button
// it is and whether the layout bound it by name or not at all.
TEST_F(LauncherTest, OneRuleForEveryButton) {
  enum TDoes { Nothing, Starts, Opens, Closes };
  struct TCase {
    TBtnFuncId FuncId;
    std::string File;
    std::string Confirm;
    int Answer;
    TDoes Does;
  };
  const TCase Cases[] = {
      {ssExeFile, ".\\Setup\\setup.exe", "", 0, Starts},
      {ssExeFile, "", "", 0, Nothing},
      {ssNotThing, ".\\Setup\\setup.exe", "", 0, Nothing},
      {ssExitAp, ".\\Setup\\setup.exe", "", 0, Closes},  // an exit button never runs its File
      {ssExitAp, "", "", 0, Closes},
      {ssOpenFile, ".\\Setup\\setup.exe", "", 0, Opens},
      {ssOpenFile, "", "", 0, Nothing},
      {ssExeFile, ".\\Setup\\setup.exe", "Sure?", IDOK, Starts},
      {ssExeFile, ".\\Setup\\setup.exe", "Sure?", IDCANCEL, Nothing},
      {ssExitAp, "", "Leave?", IDOK, Closes},
      {ssExitAp, "", "Leave?", IDCANCEL, Nothing},
      {ssOpenFile, ".\\Setup\\setup.exe", "Read?", IDCANCEL, Nothing},
  };
  for (const TCase& C : Cases)
    for (int N = 1; N <= 5; ++N) {
      SetUp();  // a fresh window for every case
      TBmpBtn& Sender = Button(N);
      Sender.FuncId = C.FuncId;
      Sender.File = C.File;
      Sender.Confirm = C.Confirm;
      Sender.ConfirmCaption = "Asking";
      if (N == 2) Sender.OnMouseUp = {};  // unbound: the rule all the same, once bound again
      if (N == 2) Form1->Loaded();
      Backend.MessageBoxAnswers = {C.Answer};
      Click(Centre(Sender));
      const std::string Case =
          "BmpBtn" + std::to_string(N) + ", File '" + C.File + "', Confirm '" + C.Confirm + "'";
      ASSERT_EQ(Backend.MessageBoxes.size(), C.Confirm.empty() ? 0u : 1u) << Case;
      if (!C.Confirm.empty()) {
        EXPECT_EQ(Backend.MessageBoxes[0].Text, C.Confirm);
        EXPECT_EQ(Backend.MessageBoxes[0].Caption, "Asking");
        EXPECT_EQ(Backend.MessageBoxes[0].Flags, MB_OKCANCEL);
      }
      const bool Started = C.Does == Starts || C.Does == Opens;
      ASSERT_EQ(Backend.Starts.size(), Started ? 1u : 0u) << Case;
      if (Started) {
        EXPECT_EQ(Backend.Starts[0].Program, "/disc/Setup/setup.exe") << Case;
        EXPECT_EQ(Backend.Starts[0].Document, C.Does == Opens) << Case;
        EXPECT_TRUE(Backend.Starts[0].Arguments.empty()) << Case;
      }
      EXPECT_EQ(App->Terminated(), C.Does == Closes) << Case;
      EXPECT_EQ(Backend.WindowOpen, C.Does != Closes) << Case;
    }
}

// The CE edition's installer asks first, in the default layout's own words.
TEST_F(LauncherTest, TheCEInstallerAsksFirst) {
  for (const int Answer : {IDOK, IDCANCEL}) {
    SetUp();
    Backend.MessageBoxAnswers = {Answer};
    Click(Centre(Button(5)));
    ASSERT_EQ(Backend.MessageBoxes.size(), 1u);
    EXPECT_EQ(Backend.MessageBoxes[0].Text,
              "Before installing, please make sure if Active Sync software is already installed.");
    EXPECT_EQ(Backend.MessageBoxes[0].Caption, "Warning");
    EXPECT_EQ(Backend.MessageBoxes[0].Flags, MB_OKCANCEL);
    ASSERT_EQ(Backend.Starts.size(), Answer == IDOK ? 1u : 0u);
    if (Answer == IDOK) {
      EXPECT_EQ(Backend.Starts[0].Program, "/disc/Tovarin Navigator CE/INSTALL.exe");
    }
    EXPECT_TRUE(Backend.WindowOpen);
  }
}

// A start that fails where the system has said nothing shows why, in the launcher's error box;
// one that started, that the user declined or that the system has told of shows nothing more.
TEST_F(LauncherTest, AFailedStartIsShownUnlessTheSystemHasSaidSo) {
  Backend.StartFailure = TStartFailure{"/disc/USB Driver/installDriver.exe", "Exec format error"};
  MoveTo(Centre(Button(2)));
  Wait(App->HintPause);  // the hint is up, and the box puts it away
  ASSERT_TRUE(Backend.HintVisible);
  Click(Centre(Button(2)));
  ASSERT_EQ(Backend.Starts.size(), 1u);
  ASSERT_EQ(Backend.MessageBoxes.size(), 1u);
  EXPECT_EQ(Backend.MessageBoxes[0].Text,
            "Cannot start /disc/USB Driver/installDriver.exe: Exec format error.");
  EXPECT_EQ(Backend.MessageBoxes[0].Caption, "Veltrix");
  EXPECT_EQ(Backend.MessageBoxes[0].Flags, MB_OK | MB_ICONERROR);
  EXPECT_FALSE(Backend.HintVisible);

  Backend.StartFailure.reset();
  Click(Centre(Button(3)));
  EXPECT_EQ(Backend.Starts.size(), 2u);
  EXPECT_EQ(Backend.MessageBoxes.size(), 1u);
}

// The file browser's opener fails after it started: the user is told once the loop is idle,
// in the same box, naming the disc's folder or the other folder it was to open.
TEST_F(LauncherTest, AFileBrowserThatCannotOpenTheFolderIsShownWhenItEnds) {
  Backend.PostProgramFailed({"xdg-open", "no file browser is installed", "/disc"});
  Backend.PostProgramFailed({"xdg-open", "the folder is not there", "/disc/Extras"});
  App->ProcessMessages();
  ASSERT_EQ(Backend.MessageBoxes.size(), 2u);
  EXPECT_EQ(Backend.MessageBoxes[0].Text,
            "Cannot open the disc's folder: no file browser is installed.");
  EXPECT_EQ(Backend.MessageBoxes[1].Text, "Cannot open /disc/Extras: the folder is not there.");
  EXPECT_EQ(Backend.MessageBoxes[1].Caption, "Veltrix");
  EXPECT_EQ(Backend.MessageBoxes[1].Flags, MB_OK | MB_ICONERROR);
  App->ProcessMessages();
  EXPECT_EQ(Backend.MessageBoxes.size(), 2u);
  EXPECT_TRUE(Backend.WindowOpen);
}

TEST_F(LauncherTest, ExitAndTheWindowsCloseEndRun) {
  const TPoint Exit = Centre(Button(4));
  testing_support::PostMouse(Backend, WM_MOUSEMOVE, Exit);
  testing_support::PostMouse(Backend, WM_LBUTTONDOWN, Exit, MK_LBUTTON);
  testing_support::PostMouse(Backend, WM_LBUTTONUP, Exit);
  App->Run();  // returns: the headless backend would raise if it waited with nothing to come
  EXPECT_FALSE(Backend.WindowOpen);
  EXPECT_TRUE(Backend.Starts.empty());

  SetUp();
  Backend.PostClose();
  App->Run();
  EXPECT_FALSE(Backend.WindowOpen);
}

TEST(Entry, ShowsAnyExceptionInTheErrorBox) {
  // No layout at all: the class library's own error, and the launcher has not run.
  THeadlessBackend Backend;
  const TResourceTable Nothing(nullptr, 0);
  EXPECT_EQ(launcher::RunLauncher(Backend, Nothing), 1);
  ASSERT_EQ(Backend.Errors.size(), 1u);
  EXPECT_EQ(Backend.Errors[0].Caption, "Veltrix");
  EXPECT_EQ(Backend.Errors[0].Text, "Resource Main.dfm not found.");
  EXPECT_EQ(Form1, nullptr);

  // A standard exception gets the same box instead of ending the program.
  struct TFailing : TResourceSource {
    TBytes Find(const std::string&) const override { throw std::length_error("layout too long"); }
  };
  EXPECT_EQ(launcher::RunLauncher(Backend, TFailing()), 0);
  ASSERT_EQ(Backend.Errors.size(), 2u);
  EXPECT_EQ(Backend.Errors[1].Text, "layout too long.");
}

TEST(Entry, AWindowTheSystemRefusesIsShownAndEndsWithStatusOne) {
  THeadlessBackend Backend;
  Backend.RefuseWindow = true;
  EXPECT_EQ(launcher::RunLauncher(Backend, EmbeddedResources()), 1);
  ASSERT_EQ(Backend.Errors.size(), 1u);
  EXPECT_EQ(Backend.Errors[0].Text, "Cannot create the window.");
  EXPECT_FALSE(Backend.WindowOpen);

  // Where the core draws its own boxes and the window system refuses those too (its connection
  // is gone), the error is logged and the launcher still ends with 1.
  THeadlessBackend Gone;
  Gone.CoreBoxes = true;
  Gone.RefuseWindow = true;
  EXPECT_EQ(launcher::RunLauncher(Gone, EmbeddedResources()), 1);
  EXPECT_EQ(Gone.Logged, std::vector<std::string>{"Cannot create the window."});
}

TEST(Entry, ALauncherOfAFolderThatHasOneHandsOverToItAndEndsWithZero) {
  THeadlessBackend Backend;
  Backend.RunningFolders = {"/disc"};
  EXPECT_EQ(launcher::RunLauncher(Backend, EmbeddedResources()), 0);
  EXPECT_EQ(Backend.WindowsOpened, 0);
  EXPECT_EQ(Backend.FoldersAsked, std::vector<std::string>{"/disc"});
  EXPECT_TRUE(Backend.Errors.empty());

  // Another disc's launcher has a window of its own; so has one that cannot tell its folder,
  // without asking.
  for (const char* Folder : {"/other-disc", ""}) {
    Backend.Folder = Folder;
    Backend.PostClose();
    EXPECT_EQ(launcher::RunLauncher(Backend, EmbeddedResources()), 0);
  }
  EXPECT_EQ(Backend.WindowsOpened, 2);
  EXPECT_EQ(Backend.FoldersAsked, (std::vector<std::string>{"/disc", "/other-disc"}));
}

// The layout reader: the launcher's own layout with one fault at a time, as the build checks it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "tools/LayoutCheck.h"
#include "vcl/Streaming.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("veltrix-layout-" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    fs::create_directory_symlink(fs::path(VELTRIX_RESOURCES) / "pictures", Folder / "pictures");
    fs::copy_file(fs::path(VELTRIX_RESOURCES) / "veltrix.ico", Folder / "veltrix.ico");
    const auto Bytes = testing_support::ReadFile(std::string(VELTRIX_RESOURCES) + "/Main.dfm");
    Layout.assign(Bytes.begin(), Bytes.end());
    // An 8-bit picture of the right size, for the depth check.
    auto Eight =
        testing_support::ReadFile(std::string(VELTRIX_RESOURCES) + "/pictures/BmpBtn3-press.bmp");
    Eight[28] = 8;
    Write("eight.bmp", Eight);
    // One whose pixel data would start inside its own headers.
    auto Overlapping = Eight;
    Overlapping[28] = 24;
    Overlapping[10] = 20;
    Write("overlapping.bmp", Overlapping);
    // A picture whose double-size one is only its own size.
    const auto Press =
        testing_support::ReadFile(std::string(VELTRIX_RESOURCES) + "/pictures/BmpBtn3-press.bmp");
    fs::create_directory(Folder / "2x");
    Write("press.bmp", Press);
    Write("2x/press.bmp", Press);
    Write("lonely.bmp", Press);  // with no double-size twin
  }
  void TearDown() override { fs::remove_all(Folder); }

  void Write(const char* Name, const std::vector<std::uint8_t>& Bytes) {
    std::ofstream(Folder / Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()),
               static_cast<std::streamsize>(Bytes.size()));
  }

  // Replaces the first From in the layout with To; returns the line it was on.
  int Change(const std::string& From, const std::string& To) {
    const size_t At = Layout.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    Layout.replace(At, From.size(), To);
    return 1 + static_cast<int>(
                   std::count(Layout.begin(), Layout.begin() + static_cast<long>(At), '\n'));
  }

  // Reads the layout as the build's check does; returns the error, or "" when it was read.
  std::string Read() {
    std::ofstream(Folder / "Main.dfm") << Layout;
    TFolderResources Resources(Folder.string());
    App = std::make_unique<TApplication>(Backend, Resources, /*CheckLayouts=*/true);
    Check = TLayoutCheck();
    App->LayoutObserver = &Check;
    try {
      App->CreateForm(Form1);
      Form1->Show();
    } catch (const EReadError& E) {
      App.reset();
      return E.what();
    }
    return "";
  }

  fs::path Folder;
  std::string Layout;
  THeadlessBackend Backend;
  std::unique_ptr<TApplication> App;
  TLayoutCheck Check;
};

}  // namespace

TEST_F(LayoutTest, TheLaunchersLayoutReadsClean) {
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(Form1->Name(), "Form1");
  EXPECT_EQ(Form1->Caption, "Veltrix");
  EXPECT_EQ(Form1->BorderIcons, (1u << biSystemMenu) | (1u << biMinimize));
  EXPECT_EQ(Form1->Position, poScreenCenter);
  EXPECT_EQ(Form1->Font.Name, "MS Sans Serif");
  EXPECT_EQ(Form1->Font.Height, -11);
  EXPECT_EQ(Form1->Width(), 649);
  EXPECT_EQ(Form1->BmpBtn3->File, "explorer.exe .\\");
  EXPECT_EQ(Form1->BmpBtn4->File, "");
  EXPECT_EQ(Form1->BmpBtn4->FuncId, ssExitAp);
  EXPECT_EQ(Form1->BmpBtn5->Hint, "Install Tovarin Navigator CE");
  EXPECT_TRUE(Form1->BmpBtn5->ShowHint);
  EXPECT_FALSE(Form1->Image1->ShowHint);
  EXPECT_EQ(Form1->Image2->BoundsRect(), (TRect{1, 1, 238, 179}));
}

TEST_F(LayoutTest, EachFaultNamesTheFileAndLine) {
  struct TCase {
    std::string From, To, Says;
  };
  const TCase Cases[] = {
      {"Center = True", "Centre = True", "unknown property 'Centre' of TImage"},
      {"State = ssNormal", "State = ssShiny",
       "expected one of ssNull, ssNormal, ssMoveOn, ssPress, found 'ssShiny'"},
      {"Top = 299", "Top = 'high'", "expected a number"},
      {"Hint = 'Install driver'", "Hint = 42", "expected a quoted string"},
      {"ShowHint = True", "ShowHint = Yes", "expected one of False, True"},
      {"'pictures/BmpBtn2-press.bmp'", "'pictures/BmpBtn2-pressed.bmp'",
       "pictures/BmpBtn2-pressed.bmp not found"},
      {"'pictures/BmpBtn1-moveon.bmp'", "'pictures/heading.bmp'",
       "is 237 x 178, but BmpBtn1 is 237 x 60"},
      {"'pictures/BmpBtn3-press.bmp'", "'eight.bmp'",
       "8 bits per pixel; only 24-bit pictures are supported"},
      {"'pictures/BmpBtn3-press.bmp'", "'press.bmp'",
       "2x/press.bmp is 237 x 60, but twice BmpBtn3 is 474 x 120"},
      {"'pictures/BmpBtn3-normal.bmp'", "'overlapping.bmp'",
       "overlapping.bmp: Bitmap image is not valid: pixel data at byte 20 is inside"},
      {"OnMouseUp = BmpBtn2MouseUp", "OnMouseUp = BmpBtn2Click",
       "TForm1 has no method BmpBtn2Click"},
      {"object Image2: TImage", "object Heading: TPanel",
       "unknown class 'TPanel' of Heading; a TForm1 holds TImage, TBmpBtn"},
      {"object BmpBtn2: TBmpBtn", "object BmpBtn1: TBmpBtn",
       "a component named BmpBtn1 already exists"},
      {"object BmpBtn4: TBmpBtn\n    Left = 0", "object BmpBtn4: TBmpBtn\n    Left = -3",
       "BmpBtn4 (-3, 421, 237 x 60) lies outside the window's client area of 641 x 481"},
      {"FuncId = ssExitAp", "FuncId = ssOpen",
       "expected one of ssNotThing, ssExeFile, ssExitAp, ssOpenFile, found 'ssOpen'"},
      {"ConfirmCaption = 'Warning'", "ConfirmCaption = Warning", "expected a quoted string"},
      {"object Image2: TImage", "object Image2: TBmpBtn",
       "class TBmpBtn does not fit Image2, a TImage"},
      {"Caption = 'Veltrix'", "Caption = 'Veltrix", "unterminated string"},
      {"Picture = 'pictures/heading.bmp'", "Picture = {0A0B}", "binary data is not supported"},
      {"BorderIcons = [biSystemMenu, biMinimize]", "BorderIcons = [biSystemMenu, biClose]",
       "found 'biClose'"},
      {"Top = 179", "Top = 32767", "BmpBtn1.Top: a client area of 641 x "},
      {"ShowHint = True", "TabOrder = -2", "-2 is out of range -1"},
  };
  const std::string Original = Layout;
  for (const TCase& C : Cases) {
    Layout = Original;
    const int Line = Change(C.From, C.To);
    const std::string Error = Read();
    const std::string Where = (Folder / "Main.dfm").string() + ":" + std::to_string(Line) + ": ";
    EXPECT_EQ(Error.rfind(Where, 0), 0u) << C.To << " gave: " << Error;
    EXPECT_NE(Error.find(C.Says), std::string::npos) << C.To << " gave: " << Error;
  }

  Layout = Original.substr(0, Original.rfind("end"));
  EXPECT_NE(Read().find("missing 'end' of Form1"), std::string::npos);
}

// An author's controls go by any names, of the classes the window holds, and the buttons that
// name no handler get the one rule; a picture without its double-size twin is only warned of.
TEST_F(LayoutTest, AnAuthorsLayoutNamesItsOwnControls) {
  Change("object BmpBtn1: TBmpBtn", "object Manual: TBmpBtn");
  Change("OnMouseUp = BmpBtn1MouseUp", "FuncId = ssOpenFile");
  const int Line = Change("'pictures/BmpBtn3-press.bmp'", "'lonely.bmp'");
  Change("object Image2: TImage", "object Plate: TImage");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(Form1->BmpBtn1, nullptr);
  EXPECT_EQ(Form1->Image2, nullptr);
  auto* Manual = dynamic_cast<TBmpBtn*>(Form1->FindComponent("Manual"));
  ASSERT_NE(Manual, nullptr);
  EXPECT_EQ(Manual->FuncId, ssOpenFile);
  EXPECT_TRUE(Manual->OnMouseUp);
  EXPECT_NE(dynamic_cast<TImage*>(Form1->FindComponent("Plate")), nullptr);
  EXPECT_EQ(Form1->Buttons().size(), 5u);
  ASSERT_EQ(Check.Warnings.size(), 1u);
  EXPECT_EQ(Check.Warnings[0],
            (Folder / "Main.dfm").string() + ":" + std::to_string(Line) +
                ": warning: no double-size picture " + (Folder / "2x/lonely.bmp").string() +
                " beside BmpBtn3's; screens scaled above 1 get it resampled, less sharp");
}

// A window of no size cannot be opened, so the layout that gives one is refused at the line
// that sized it, or at the form's own when nothing did.
TEST_F(LayoutTest, AFormOfNoSizeIsRefused) {
  struct TCase {
    std::string Layout, Says;
  };
  const TCase Cases[] = {
      {"object Form1: TForm1\n  Caption = 'x'\n  AutoSize = True\nend\n",
       "Main.dfm:3: AutoSize leaves the form 0 x 0: it has no controls to fit"},
      {"object Form1: TForm1\n  ClientWidth = 640\n  ClientHeight = 0\nend\n",
       "Main.dfm:3: the form's client area is 640 x 0"},
      {"object Form1: TForm1\n  Caption = 'x'\nend\n",
       "Main.dfm:1: the form's client area is 0 x 0"},
  };
  for (const TCase& C : Cases) {
    Layout = C.Layout;
    const std::string Error = Read();
    EXPECT_NE(Error.find(C.Says), std::string::npos) << C.Layout << " gave: " << Error;
  }
}

TEST_F(LayoutTest, StringsTakeQuotesCharacterCodesAndContinuations) {
  Change("Hint = 'Install driver'", "Hint = 'It''s the '#39'driver'#39 +\n      ' now'");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(Form1->BmpBtn2->Hint, "It's the 'driver' now");
}

// A layout's TabOrder comes first in the focus order, the rest follow in screen order; a
// button with TabStop off is passed over.
TEST_F(LayoutTest, TabOrderAndTabStopSetTheFocusOrder) {
  Change("Hint = 'Browse the CD'", "Hint = 'Browse the CD'\n    TabOrder = 0");
  Change("Hint = 'Quit this application'", "Hint = 'Quit this application'\n    TabOrder = 1");
  Change("Hint = 'Install driver'", "Hint = 'Install driver'\n    TabStop = False");
  ASSERT_EQ(Read(), "");
  const std::vector<TControl*> Expected = {Form1->BmpBtn3, Form1->BmpBtn4, Form1->BmpBtn1,
                                           Form1->BmpBtn5};
  EXPECT_EQ(Form1->TabOrderList(), Expected);
  EXPECT_EQ(Form1->ActiveControl(), Form1->BmpBtn3);
}

// Properties apply in stored order: a State read before the pictures finds none and stays
// ssNull, so the button shows its placeholder.
TEST_F(LayoutTest, PropertiesApplyInStoredOrder) {
  Change("    State = ssNormal\n    FuncId = ssExeFile\n    OnMouseUp = BmpBtn1MouseUp",
         "    FuncId = ssExeFile\n    OnMouseUp = BmpBtn1MouseUp");
  Change("    File = '.\\Tovarin Navigator\\Tovarin-Nav.exe'",
         "    State = ssNormal\n    File = '.\\Tovarin Navigator\\Tovarin-Nav.exe'");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(Form1->BmpBtn1->State(), ssNull);
  EXPECT_EQ(Backend.Screen.Pixel(1, 179), clRed);
  EXPECT_EQ(Backend.Screen.Pixel(2, 180), clWhite);
  EXPECT_EQ(Form1->BmpBtn2->State(), ssNormal);
}

// The window's frame, its title bar's buttons and its place follow the layout.
TEST_F(LayoutTest, TheWindowIsAsTheLayoutDescribesIt) {
  struct TCase {
    const char* Change;  // what replaces the form's BorderIcons line
    bool SystemMenu, MinimizeBox, MaximizeBox;
    TWindowFrame Frame;
    bool Centred;  // with poScreenCenter, else poDesigned
  };
  const TCase Cases[] = {
      {"BorderIcons = [biSystemMenu, biMinimize]", true, true, false, wfSizeable, true},
      {"BorderIcons = [biSystemMenu, biMinimize, biMaximize]", true, true, true, wfSizeable, true},
      {"BorderIcons = [biSystemMenu]\n  BorderStyle = bsSingle", true, false, false, wfThin, true},
      // Neither box shows without the window menu, nor on a dialog's frame.
      {"BorderIcons = [biMinimize, biMaximize]", false, false, false, wfSizeable, true},
      {"BorderIcons = [biSystemMenu, biMinimize]\n  BorderStyle = bsDialog", true, false, false,
       wfThin, true},
      {"BorderIcons = [biSystemMenu, biMinimize]\n  BorderStyle = bsNone", false, false, false,
       wfNone, true},
      {"BorderIcons = [biSystemMenu, biMinimize]", true, true, false, wfSizeable, false},
  };
  const std::string Original = Layout;
  for (const TCase& C : Cases) {
    Layout = Original;
    Change("BorderIcons = [biSystemMenu, biMinimize]", C.Change);
    if (!C.Centred) Change("Position = poScreenCenter", "Position = poDesigned");
    ASSERT_EQ(Read(), "") << C.Change;
    const TWindowSettings& W = Backend.Window;
    EXPECT_EQ(W.Caption, C.Frame != wfNone) << C.Change;
    EXPECT_EQ(W.SystemMenu, C.SystemMenu) << C.Change;
    EXPECT_EQ(W.MinimizeBox, C.MinimizeBox) << C.Change;
    EXPECT_EQ(W.MaximizeBox, C.MaximizeBox) << C.Change;
    EXPECT_EQ(W.Frame, C.Frame) << C.Change;
    EXPECT_EQ(W.Centred, C.Centred) << C.Change;
    // Centred on the 1024 x 768 screen, or where the layout's Left and Top put it.
    EXPECT_EQ(Backend.Origin,
              C.Centred ? (TPoint{(1024 - 641) / 2, (768 - 481) / 2}) : (TPoint{226, 181}))
        << C.Change;
  }
}

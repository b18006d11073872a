// An author's layout as the disc holds it: the pack that layout-check writes, read by the
// launcher as its own built-in layout is, and refused whole where it is damaged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "backends/headless/HeadlessBackend.h"
#include "launcher/Main.h"
#include "launcher/Veltrix.h"
#include "tools/LayoutFiles.h"
#include "vcl/Application.h"
#include "vcl/LayoutPack.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

class LayoutPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("veltrix-pack-" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }

  // The pack of the layout file Layout, as the disc tool writes it beside the launchers.
  fs::path Pack(const fs::path& Layout) {
    const fs::path Out = Folder / kLayoutPackName;
    const std::string Command = std::string(VELTRIX_LAYOUT_CHECK) + " --pack '" + Out.string() +
                                "' '" + Layout.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
    return Out;
  }

  static std::unique_ptr<TLayoutPack> Open(const fs::path& Path) {
    return ReadLayoutPack(std::fopen(Path.c_str(), "rb"), 0, Path.string());
  }

  // The first frame of the window the resources describe, at Dpi.
  static TFramebuffer FirstFrame(const TResourceSource& Resources, int Dpi) {
    THeadlessBackend Backend;
    Backend.Dpi = Dpi;
    TApplication App(Backend, Resources);
    App.CreateForm(Form1);
    Form1->Show();
    return Backend.Screen;
  }

  static int Differing(const TFramebuffer& A, const TFramebuffer& B) {
    if (A.Width != B.Width || A.Height != B.Height) return -1;
    int Wrong = 0;
    for (int Y = 0; Y < A.Height; ++Y)
      for (int X = 0; X < A.Width; ++X) Wrong += A.Pixel(X, Y) != B.Pixel(X, Y);
    return Wrong;
  }

  fs::path Folder;
};

const fs::path kDefault = fs::path(VELTRIX_RESOURCES) / "Main.dfm";
const fs::path kAtlas = fs::path(VELTRIX_LAYOUTS) / "atlas" / "Main.dfm";

}  // namespace

// The pack gives the window its folder gives, at scale 1 and above, where the double-size
// pictures and (for the backdrop without one) the resampling take over.
TEST_F(LayoutPackTest, APackShowsWhatItsFolderShows) {
  for (const fs::path& Layout : {kDefault, kAtlas}) {
    const auto Read = Open(Pack(Layout));
    ASSERT_NE(Read, nullptr);
    const TLayoutFiles Files(Layout, TForm1::kLayoutResource);
    for (const int Dpi : {96, 144, 192}) {
      const TFramebuffer FromPack = FirstFrame(*Read, Dpi);
      EXPECT_GT(FromPack.Width, 0);
      EXPECT_EQ(Differing(FromPack, FirstFrame(Files, Dpi)), 0) << Layout << " at " << Dpi;
    }
  }
  // And the default layout's pack, the launcher's own pictures.
  const auto Default = Open(Pack(kDefault));
  EXPECT_EQ(Differing(FirstFrame(*Default, 96), FirstFrame(EmbeddedResources(), 96)), 0);
}

// Beside the launcher: the author's window; none there: its own.
TEST_F(LayoutPackTest, TheLauncherRunsThePackBesideIt) {
  THeadlessBackend Backend;
  Backend.Folder = Folder.string();
  Backend.PostClose();
  EXPECT_EQ(launcher::RunFromDisc(Backend), 0);
  EXPECT_EQ(Backend.Window.Title, "Veltrix");

  Pack(kAtlas);
  THeadlessBackend Author;
  Author.Folder = Folder.string();
  Author.PostClose();
  EXPECT_EQ(launcher::RunFromDisc(Author), 0);
  EXPECT_EQ(Author.Window.Title, "Atlas Maps");
  EXPECT_EQ(Author.Window.ClientWidth, 300);
  EXPECT_TRUE(Author.Errors.empty());
}

// A pack that a scratched disc gives short or wrong: one box that names it and why, no window,
// nothing started, and the end with 1.
TEST_F(LayoutPackTest, ADamagedPackIsRefusedWhole) {
  const fs::path Path = Pack(kAtlas);
  const auto Good = testing_support::ReadFile(Path.string());
  struct TCase {
    const char* What;
    std::size_t Keep;  // bytes kept of the good pack
    std::size_t Flip;  // the byte changed, if below Keep
    const char* Says;
  };
  const TCase Cases[] = {
      {"cut short", Good.size() / 2, SIZE_MAX, "its bytes are damaged"},
      {"one byte wrong", Good.size(), Good.size() / 2, "its bytes are damaged"},
      {"empty", 0, SIZE_MAX, "it is no layout of this launcher"},
      {"not a pack", Good.size(), 0, "it is no layout of this launcher"},
      // Its index's first entry, Main.dfm (held as it is), of another size, the checksum made to
      // fit: what the index says is checked before anything is made room for.
      {"an entry of a wrong size", Good.size(), 14 + 8, "Main.dfm is not of its size"},
  };
  for (const TCase& C : Cases) {
    std::vector<std::uint8_t> Bytes(Good.begin(), Good.begin() + static_cast<long>(C.Keep));
    if (C.Flip < Bytes.size()) Bytes[C.Flip] ^= 0x5A;
    if (C.Flip == 14 + 8) {  // the first entry's size: the checksum fitted to it
      const std::uint32_t Sum = PackChecksum({Bytes.data(), Bytes.size() - 4});
      for (int I = 0; I < 4; ++I)
        Bytes[Bytes.size() - 4 + I] = static_cast<std::uint8_t>(Sum >> (8 * I));
    }
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()),
               static_cast<std::streamsize>(Bytes.size()));
    THeadlessBackend Backend;
    Backend.Folder = Folder.string();
    EXPECT_EQ(launcher::RunFromDisc(Backend), 1) << C.What;
    ASSERT_EQ(Backend.Errors.size(), 1u) << C.What;
    EXPECT_EQ(Backend.Errors[0].Text,
              "The disc's layout " + Path.string() + " cannot be read: " + C.Says + ".")
        << C.What;
    EXPECT_EQ(Backend.WindowsOpened, 0) << C.What;
    EXPECT_TRUE(Backend.Starts.empty()) << C.What;
  }

  // One that cannot be read at all (here a folder in its place) is refused the same way.
  fs::remove(Path);
  fs::create_directory(Path);
  THeadlessBackend Backend;
  Backend.Folder = Folder.string();
  EXPECT_EQ(launcher::RunFromDisc(Backend), 1);
  ASSERT_EQ(Backend.Errors.size(), 1u);
  EXPECT_EQ(
      Backend.Errors[0].Text.rfind("The disc's layout " + Path.string() + " cannot be read: ", 0),
      0u);
}

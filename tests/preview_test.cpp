// The preview command, as a disc author runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"

using namespace vcl;

namespace {

int RunPreview(const std::string& Arguments) {
  const int Status =
      std::system((std::string(VELTRIX_PREVIEW) + " " + Arguments + " 2>/dev/null").c_str());
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

}  // namespace

TEST(Preview, RendersTheButtonsPictureForEachPointerState) {
  const std::string Out =
      (std::filesystem::temp_directory_path() / "veltrix-preview-test.bmp").string();
  struct TCase {
    const char* Arguments;
    const char* Picture;
  };
  const TCase Cases[] = {{"", "BmpBtn2-normal.bmp"},
                         {"--hover BmpBtn2", "BmpBtn2-moveon.bmp"},
                         {"--press BmpBtn2", "BmpBtn2-press.bmp"}};
  for (const TCase& C : Cases) {
    ASSERT_EQ(RunPreview(Out + " " + C.Arguments), 0) << C.Arguments;
    TBitmap Frame;
    Frame.LoadFromBytes(testing_support::ReadFile(Out));
    ASSERT_EQ(Frame.Width(), 641);
    ASSERT_EQ(Frame.Height(), 481);
    const TBitmap Expected = testing_support::Picture(C.Picture);
    int Wrong = 0;
    for (int Y = 0; Y < 60; ++Y)
      for (int X = 0; X < 237; ++X) Wrong += Frame.Pixel(1 + X, 299 + Y) != Expected.Pixel(X, Y);
    EXPECT_EQ(Wrong, 0) << C.Arguments;
  }

  // With --hint the tooltip stands 20 pixels below the pointer at the button's centre.
  ASSERT_EQ(RunPreview(Out + " --hover BmpBtn2 --hint"), 0);
  TBitmap Frame;
  Frame.LoadFromBytes(testing_support::ReadFile(Out));
  EXPECT_EQ(Frame.Pixel(1 + 118, 299 + 30 + 20), clBlack);  // its top-left border corner
  EXPECT_EQ(Frame.Pixel(1 + 118 + 1, 299 + 30 + 21), RGB(255, 255, 225));
  std::filesystem::remove(Out);
}

TEST(Preview, RendersAtTheScaleAsked) {
  const std::string Out =
      (std::filesystem::temp_directory_path() / "veltrix-preview-scale-test.bmp").string();
  struct TCase {
    const char* Scale;
    int Width, Height;
  };
  for (const TCase& C : {TCase{"1.25", 801, 601}, TCase{"1.5", 962, 722}, TCase{"2", 1282, 962}}) {
    ASSERT_EQ(RunPreview(Out + " --scale " + C.Scale), 0) << C.Scale;
    TBitmap Frame;
    Frame.LoadFromBytes(testing_support::ReadFile(Out));
    EXPECT_EQ(Frame.Width(), C.Width) << C.Scale;
    EXPECT_EQ(Frame.Height(), C.Height) << C.Scale;
  }
  std::filesystem::remove(Out);
}

TEST(Preview, RefusesWhatItCannotDo) {
  EXPECT_EQ(RunPreview("/tmp/x.bmp --scale 0"), 2);
  EXPECT_EQ(RunPreview("/tmp/x.bmp --scale big"), 2);
  EXPECT_EQ(RunPreview("/tmp/x.bmp --scale 1.5x"), 2);
  EXPECT_EQ(RunPreview("/tmp/x.bmp --scale"), 2);
  EXPECT_EQ(RunPreview(""), 2);
  EXPECT_EQ(RunPreview("/tmp/x.bmp --hover BmpBtn9"), 2);
  EXPECT_EQ(RunPreview("/tmp/x.bmp --hint"), 2);
  EXPECT_EQ(RunPreview("/tmp/x.bmp --frobnicate"), 2);
  EXPECT_EQ(RunPreview("/nonexistent/dir/x.bmp"), 1);
}

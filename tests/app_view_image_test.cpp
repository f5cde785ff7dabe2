// The view: the centred name column of the information box, and the picture that is shown
// being the file read back from disk, whatever happened to it after the make.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/converter_state.h"
#include "services/pc/adapter.h"
#include "tests/app_fixture.h"

using testing::HasSubstr;

namespace ts = test_support;

namespace {

TEST(ViewImage, CentredNameColumn) {
  const struct { size_t length; int16_t column; } cases[] = {
      {8, 27}, {11, 26}, {13, 24}, {12, 25}, {1, 30}, {3, 30}, {5, 28}, {0, 31}, {59, 2}, {60, 1}, {61, 1}, {300, 1}};
  for (const auto& c : cases) EXPECT_EQ(CentredNameColumn(c.length), c.column) << c.length;
}

class ViewTest : public AppFixture {
 protected:
  // A 100 x 50 bitmap of colour index 9 (display colour 12) drawn as the main sequence draws
  // it, the output name decided and the state as a make leaves it just before its view.
  void SetUp() override {
    AppFixture::SetUp();
    OpenSource(ts::Build4BitBmp(100, 50, std::vector<uint8_t>(52 * 50, 0x99)));
    CheckBitmapHeader();
    ComputeLayout();
    ComputeArraySize();
    PrepareScreen();
    SetAsidePreviewStorage();
    DrawPreview();
    CloseFile(1);
    GiveBackPreviewStorage();
    gState.BackgroundArray.assign(kBackgroundElements, 0);
    gState.OutputName = "P.QVL";
    gState.OutputState = kOutputMade;
  }
  // A 100 x 50 image file of one colour.
  static std::vector<uint8_t> OneColourFile(uint8_t colour) {
    std::vector<uint8_t> file = {0xFD, 0x00, 0x20, 0x00, 0x00, 0x2C, 0x0A, 100, 0, 50, 0};
    for (int line = 0; line < 50; ++line)
      for (int p = 0; p < 4; ++p)
        for (int j = 0; j < 13; ++j) file.push_back((colour >> p & 1) ? (j == 12 ? 0xF0 : 0xFF) : 0x00);
    return file;
  }
};

// A file changed on disk between the make and the view is shown as it is on disk; one that is
// no longer an image file, or no longer there, ends in the error report.
TEST_F(ViewTest, ShowsTheFileOnDisk) {
  ASSERT_EQ(PixelColour(gState.ImageLeft, gState.ImageTop), 12);
  ts::WriteBytes(drive / "P.QVL", OneColourFile(5));
  ViewImageFile();
  int wrong = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) wrong += PixelColour(328 + x, gState.ImageTop + y) != 5;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(gState.OutputState, kOutputMade);
  EXPECT_EQ(gState.BackgroundSaved, 1);

  const struct { std::vector<uint8_t> file; bool present; const char* error; } cases[] = {
      {{0xFE, 0x00, 0x20, 0x00, 0x00, 0x2C, 0x0A, 100, 0, 50, 0}, true, "Error 54 occurred"},
      {[] { auto f = OneColourFile(3); f.pop_back(); return f; }(), true, "Error 54 occurred"},  // cut short
      {{}, false, "Error 53 occurred"},
  };
  for (const auto& c : cases) {
    if (c.present) {
      ts::WriteBytes(drive / "P.QVL", c.file);
    } else {
      std::filesystem::remove(drive / "P.QVL");
    }
    gState.OutputState = kOutputMade;
    host.printed.clear();
    EXPECT_EQ(ExitCodeOf([] { ViewImageFile(); }), 255) << c.error;
    EXPECT_THAT(host.printed, HasSubstr(c.error));
    EXPECT_EQ(std::filesystem::exists(drive / "P.QVL"), c.present);
  }
}

}  // namespace

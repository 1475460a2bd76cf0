// The windowless slider driven by forwarded mouse messages in a real owner
// window: what it reports through its callback, what it leaves to the owner,
// its position mapping at the ends, and its drawing into a bitmap.
#include "kernel/ui/qzslider.h"
#include "kernel/ui/qzthumbimage.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

namespace {

struct Call {
  int code;
  int32_t position;
};

void Record(QzSlider* slider, int32_t, void* data, int code, int32_t position) {
  auto* calls = static_cast<std::vector<Call>*>(data);
  calls->push_back(Call{code, position});
  // The owner answers as the headers do: the code's position becomes the slider's.
  if (code != kSliderCodeBegin && code != kSliderCodeEnd) QzSlider_DefScrollProc(slider, code, position, 1, 10);
}

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    const RECT r = {20, 10, 220, 24};
    ASSERT_EQ(FaderInst_Init(&slider, 0, &r, owner, 3, Record, &calls), S_OK);
    QzSlider_Message(&slider, kSliderMsgSetMinimum, 0, -600);
    QzSlider_Message(&slider, kSliderMsgSetMaximum, 0, 120);
    QzSlider_Message(&slider, kSliderMsgSetDefault, 0, 0);
    QzSlider_Message(&slider, kSliderMsgSetPosition, 0, -300);
  }
  void TearDown() override {
    FaderInst_Deinit(&slider);
    DestroyWindow(owner);
  }
  LRESULT Mouse(UINT message, int x, int y = 17) { return QzSlider_Message(&slider, message, 0, MAKELPARAM(x, y)); }
  int ThumbX() {
    return QzSlider_XOfValue(&slider.rect, -600, 120, static_cast<int32_t>(QzSlider_Message(&slider, kSliderMsgGetPosition, 0, 0)));
  }
  HWND owner = nullptr;
  QzSlider slider{};
  std::vector<Call> calls;
};

TEST_F(SliderTest, AThumbDragBeginsTracksAndEndsAndPressesElsewhereAreNotTaken) {
  const int x = ThumbX();
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, x), 1);
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, x + 30), 1);
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, x + 60), 1);
  EXPECT_EQ(Mouse(WM_LBUTTONUP, x + 60), 1);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].code, kSliderCodeBegin);
  EXPECT_EQ(calls[1].code, kSliderCodeTrack);
  EXPECT_EQ(calls[1].position, QzSlider_ValueAtX(&slider.rect, -600, 120, x + 30));
  EXPECT_EQ(calls[3].code, kSliderCodeEnd);
  EXPECT_EQ(QzSlider_Message(&slider, kSliderMsgGetPosition, 0, 0), QzSlider_ValueAtX(&slider.rect, -600, 120, x + 60));
  // Outside the rectangle, and moves without a press, are the owner's.
  calls.clear();
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, 250), 0);
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, 100), 0);
  EXPECT_EQ(Mouse(WM_LBUTTONUP, 100), 0);
  EXPECT_TRUE(calls.empty());
  // Beside the thumb: a page toward the press; a double click: the default.
  const int32_t before = static_cast<int32_t>(QzSlider_Message(&slider, kSliderMsgGetPosition, 0, 0));
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, slider.rect.left + 1), 1);
  EXPECT_EQ(QzSlider_Message(&slider, kSliderMsgGetPosition, 0, 0), before - 10);
  EXPECT_EQ(Mouse(WM_LBUTTONDBLCLK, ThumbX()), 1);
  EXPECT_EQ(QzSlider_Message(&slider, kSliderMsgGetPosition, 0, 0), 0);
  // Disabled, it takes nothing.
  QzSlider_Message(&slider, kSliderMsgEnable, 0, 0);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, ThumbX()), 0);
}

TEST_F(SliderTest, TheEndsMapExactlyAndTheThumbIsDrawnAtThePosition) {
  // Fewer pixels than positions: every pixel's position maps back to that pixel.
  for (int x = slider.rect.left + kSliderThumbWidth / 2; x < slider.rect.right - kSliderThumbWidth / 2; ++x)
    EXPECT_EQ(QzSlider_XOfValue(&slider.rect, -600, 120, QzSlider_ValueAtX(&slider.rect, -600, 120, x)), x) << x;
  EXPECT_EQ(QzSlider_ValueAtX(&slider.rect, -600, 120, slider.rect.left), -600);
  EXPECT_EQ(QzSlider_ValueAtX(&slider.rect, -600, 120, slider.rect.right), 120);
  EXPECT_EQ(QzSlider_XOfValue(&slider.rect, -600, 120, -600), slider.rect.left + kSliderThumbWidth / 2);
  EXPECT_EQ(QzSlider_XOfValue(&slider.rect, -600, 120, 120), slider.rect.right - kSliderThumbWidth / 2 - 1);
  // Drawn into a bitmap: the face colour fills the thumb and nowhere far from it.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 300, -40, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  QzSlider_Message(&slider, kSliderMsgSetFace, RGB(200, 10, 90), 0);
  QzSlider_Draw(&slider, dc);
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  const int x = ThumbX();
  EXPECT_EQ(pixels[17 * 300 + x] & 0xFFFFFF, 0xC80A5Au);
  EXPECT_NE(pixels[17 * 300 + x + kSliderThumbWidth] & 0xFFFFFF, 0xC80A5Au);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// A skin's thumb list: its normal cell is drawn stretched over the thumb,
// its pressed cell while the thumb is dragged.
TEST_F(SliderTest, ASkinsThumbCellsAreDrawnOverTheThumb) {
  constexpr int kCell = 6;
  HIMAGELIST list = ImageList_Create(kCell, kCell, ILC_COLOR32, 3, 0);
  ASSERT_NE(list, nullptr);
  const uint32_t colours[3] = {0xFF1020F0u, 0xFF20F010u, 0xFFF01020u};
  for (uint32_t colour : colours) {
    std::vector<uint32_t> cell(kCell * kCell, colour);
    HBITMAP image = CreateBitmap(kCell, kCell, 1, 32, cell.data());
    ASSERT_GE(ImageList_Add(list, image, nullptr), 0);
    DeleteObject(image);
  }
  QzSlider_SetThumbImageList(&slider, list, nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 300, -40, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  const auto* pixels = static_cast<const uint32_t*>(bits);
  auto thumbPixel = [&] {
    QzSlider_Draw(&slider, dc);
    GdiFlush();
    return pixels[17 * 300 + ThumbX()] & 0xFFFFFF;
  };
  EXPECT_EQ(thumbPixel(), colours[kThumbCellNormal] & 0xFFFFFF);
  ASSERT_EQ(Mouse(WM_LBUTTONDOWN, ThumbX()), 1);
  EXPECT_EQ(thumbPixel(), colours[kThumbCellPressed] & 0xFFFFFF);
  Mouse(WM_LBUTTONUP, ThumbX());
  EXPECT_EQ(thumbPixel(), colours[kThumbCellNormal] & 0xFFFFFF);
  QzSlider_SetThumbImageList(&slider, nullptr, nullptr);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ImageList_Destroy(list);
}

}  // namespace

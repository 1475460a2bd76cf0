// The thumbnail list's labels as the skin engine's built-in list-item
// controls paint them look exactly as the list view paints them itself: the
// same state colours, focus frame and text, on the same rows. The list is
// painted once with no skin manager (the list view's own labels) and once
// with a started manager as the application runs it, and the two pictures are
// compared pixel for pixel.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <ostream>
#include <string>
#include <vector>

#include "mediapool/tests/poolfixture.h"
#include "skins/tests/teststart.h"
#include "skins/wskynlook.h"
#include "skins/wskynmanager.h"

namespace {

// The list's client area as it shows on the screen after a whole repaint
// (erased, then painted), its colours without the alpha byte.
std::vector<uint32_t> LabelListPixels(HWND list) {
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  RECT client{};
  GetClientRect(list, &client);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC screen = GetDC(list);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, picture);
  BitBlt(dc, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* first = static_cast<const uint32_t*>(bits);
  std::vector<uint32_t> pixels(first, first + static_cast<size_t>(client.right) * client.bottom);
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
  ReleaseDC(list, screen);
  return pixels;
}

struct LabelCase {
  const char* what;
  std::vector<const wchar_t*> names;
  bool selected;  // the first item selected and focused
  bool listFocused;
};

void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.what; }

class PoolLabelLook : public PoolTest, public ::testing::WithParamInterface<LabelCase> {
 protected:
  // The manager runs from before the list shows an item, as in the program:
  // the list view remembers the focus frame of the last focused item it
  // painted itself and draws that again after every paint.
  void SetUp() override {
    PoolTest::SetUp();
    previous_ = WSkyn_SkinLook()->Manager();
    const WSKYN_START start = TestStartRecord();
    ASSERT_EQ(S_OK, manager_.Init(&start));
    WSkyn_SkinLook()->SetManager(&manager_);
  }
  void TearDown() override {
    WSkyn_SkinLook()->SetManager(previous_);
    manager_.Cleanup();
    PoolTest::TearDown();
  }
  CQzWSkynManager manager_;

 private:
  CQzWSkynManager* previous_ = nullptr;
};

TEST_P(PoolLabelLook, TheEnginesLabelsAreTheListViewsOwnPixelForPixel) {
  const LabelCase& c = GetParam();
  for (const wchar_t* name : c.names) ASSERT_NE(Import(Wav(name)), nullptr);
  MediaPool_SetViewMode(pool, kPoolViewThumbnails);
  ListView_Arrange(pool->list, LVA_DEFAULT);
  Pump();
  ASSERT_EQ(ListView_GetItemCount(pool->list), static_cast<int>(c.names.size()));
  SetFocus(c.listFocused ? pool->list : nullptr);
  ListView_SetItemState(pool->list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (c.selected) ListView_SetItemState(pool->list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Pump();
  const std::vector<uint32_t> engine = LabelListPixels(pool->list);
  WSkyn_SkinLook()->SetManager(nullptr);
  const std::vector<uint32_t> own = LabelListPixels(pool->list);
  ASSERT_EQ(own.size(), engine.size());
  RECT client{};
  GetClientRect(pool->list, &client);
  int differ = 0, firstX = -1, firstY = -1;
  for (size_t i = 0; i < own.size(); ++i) {
    if (own[i] == engine[i]) continue;
    if (!differ++) firstX = static_cast<int>(i % client.right), firstY = static_cast<int>(i / client.right);
  }
  EXPECT_EQ(differ, 0) << "the first at (" << firstX << ", " << firstY << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Labels, PoolLabelLook,
    ::testing::Values(LabelCase{"short names, nothing selected", {L"tone.wav", L"still.wav"}, false, true},
                      LabelCase{"the first selected, the list without the focus", {L"tone.wav", L"still.wav"}, true,
                                false},
                      LabelCase{"the first selected in the focused list", {L"tone.wav", L"still.wav"}, true, true},
                      LabelCase{"a name of two lines, selected in the focused list",
                                {L"a rather long name of a sound.wav", L"b.wav"}, true, true}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::to_string(info.index); });

}  // namespace

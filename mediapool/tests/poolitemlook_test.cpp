// The thumbnail list's labels as the skin engine's built-in list-item
// controls paint them look exactly as the list view paints them itself: the
// same state colours and text, on the same rows (the list without the focus:
// with it, Wine's list view draws its own focus rectangle over a custom-drawn
// item of a test's list as well, which the program's list does not). The list is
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
  bool selected;  // the first item selected (the list without the focus)
};

void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.what; }

class PoolLabelLook : public PoolTest, public ::testing::WithParamInterface<LabelCase> {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    previous_ = WSkyn_SkinLook()->Manager();
    WSkyn_SkinLook()->SetManager(nullptr);
  }
  void TearDown() override {
    WSkyn_SkinLook()->SetManager(previous_);
    PoolTest::TearDown();
  }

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
  SetFocus(nullptr);
  ListView_SetItemState(pool->list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (c.selected) ListView_SetItemState(pool->list, 0, LVIS_SELECTED, LVIS_SELECTED);
  Pump();
  // The engine's picture first: the list view keeps the focus frame of the
  // last item it painted itself and draws it again after every paint, which
  // the program (whose manager always runs) never has it do.
  CQzWSkynManager manager;
  const WSKYN_START start = TestStartRecord();
  ASSERT_EQ(S_OK, manager.Init(&start));
  WSkyn_SkinLook()->SetManager(&manager);
  const std::vector<uint32_t> engine = LabelListPixels(pool->list);
  WSkyn_SkinLook()->SetManager(nullptr);
  manager.Cleanup();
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
    ::testing::Values(LabelCase{"short names, nothing selected", {L"tone.wav", L"still.wav"}, false},
                      LabelCase{"the first selected", {L"tone.wav", L"still.wav"}, true},
                      LabelCase{"a name of two lines, selected", {L"a rather long name of a sound.wav", L"b.wav"}, true}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::to_string(info.index); });

}  // namespace

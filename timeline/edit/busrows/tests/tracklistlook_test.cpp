// The track list with no skin loaded looks as its own code paints it when its
// fills go through the application's skin manager (the built-in skin): the
// strips above and below the headers, the background below the last track,
// the track headers selected or not and the bus rows' headers selected or
// not, pixel for pixel.
// The skin manager's header comes before the fixture's windowsx.h, whose
// SetWindowFont macro would take the manager's method of that name.
#include "skins/frameworkskinmanager.h"
#include "skins/programelements.h"
#include "skins/wskynlook.h"
#include "timeline/edit/busrows/tests/busrowsfixture.h"

#include <vector>

#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"

namespace {

using namespace busrows_test;

class TrackListLook : public BusRowsTest {
 protected:
  // The whole track list pane painted off-screen (0xRRGGBB a pixel).
  std::vector<uint32_t> Painted() {
    TrackViewPane* pane = ctx->panes[kPaneTrackList];
    std::vector<uint32_t> pixels;
    BITMAPINFO info = QzDib_TopDownInfo(pane->width, pane->height);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
      DeleteDC(dc);
      return pixels;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetViewportOrgEx(dc, -pane->rect.left, -pane->rect.top, nullptr);
    TrackList_Paint(ctx, pane, dc, &pane->rect);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    pixels.assign(p, p + static_cast<size_t>(pane->width) * pane->height);
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  }
};

TEST_F(TrackListLook, IsTheSamePaintedThroughTheSkinEngineWithTheBuiltInSkin) {
  QZTRACK* video = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  Track(0)->flags |= QZTRACK_F_SELECTED;  // one header selected, one not
  STrackViewBusContext* bus = BusRows_ContextForRow(ctx, 1, TRUE);
  ASSERT_NE(nullptr, bus) << "no bus row shown";
  bus->selected = 1;
  TrackView_RelayoutPanes(ctx);
  Pump();
  BusHeaderArea_LayoutHeaders(ctx);
  ASSERT_EQ(nullptr, WSkyn_SkinLook()->Manager()) << "the fixture starts no skin manager";
  const std::vector<uint32_t> own = Painted();
  ASSERT_FALSE(own.empty());

  CQzWSkynManagerFramework manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  start.themed = TRUE;
  ASSERT_EQ(S_OK, manager.Init(&start));
  WSkyn_SkinLook()->SetManager(&manager);
  HDC probe = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(WSkyn_PaintProgramFill(nullptr, probe, WSKYN_ID_TRACKHEADER_BODY, RECT{0, 0, 1, 1}))
      << "the headers' fills do not go through the manager";
  DeleteDC(probe);
  const std::vector<uint32_t> engine = Painted();
  WSkyn_SkinLook()->SetManager(nullptr);
  manager.Cleanup();

  ASSERT_EQ(own.size(), engine.size());
  const int width = ctx->panes[kPaneTrackList]->width;
  size_t differ = 0, first = own.size();
  for (size_t i = 0; i < own.size(); ++i) {
    if (own[i] == engine[i]) continue;
    if (!differ) first = i;
    ++differ;
  }
  EXPECT_EQ(0u, differ) << "first at (" << (first % width) << ", " << (first / width) << "): own " << std::hex
                        << (first < own.size() ? own[first] : 0) << ", engine "
                        << (first < own.size() ? engine[first] : 0);
  // The picture holds the track headers' two looks and the strips' face.
  size_t selectedBody = 0, face = 0;
  const uint32_t selectedColour = TrackHeader_BodyColour(true), faceColour = GetSysColor(COLOR_BTNFACE);
  auto rgb = [](COLORREF c) { return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c); };
  for (uint32_t pixel : own) {
    selectedBody += pixel == rgb(selectedColour);
    face += pixel == rgb(faceColour);
  }
  EXPECT_GT(selectedBody, 100u) << "no selected header painted";
  EXPECT_GT(face, 100u) << "no strip painted";
}

}  // namespace

// The fade-curve menu as the right button on a fade opens it over the main
// timeline: every item is owner-drawn and keeps its text, the strip window
// measures it, and its WM_DRAWITEM draws the item's curves (checked against
// the curve functions column by column) with the current choice's mark.
#include "timeline/edit/fadecurvemenu.h"

#include <cmath>
#include <string>
#include <vector>

#include "timeline/edit/fadedrag.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/headers/trackmenuitems.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/paint/gainlevels.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/edit/eventareahit.h"

namespace {

using namespace edit_test;

// One item as the open menu shows it and as the strip window draws it.
struct SeenItem {
  UINT id = 0;
  bool ownerDrawn = false;
  bool checked = false;
  std::wstring text;
  int rectHeight = 0;
  int rectWidth = 0;
  MEASUREITEMSTRUCT measure{};
  BOOL drawn = FALSE;
  std::vector<uint32_t> pixels;  // measure.itemWidth x measure.itemHeight, top row first
};

struct Seen {
  HWND window = nullptr;
  bool found = false;
  std::vector<SeenItem> items;
};
Seen g_seen;

void DrawItem(HWND window, HMENU menu, SeenItem* item) {
  item->measure.CtlType = ODT_MENU;
  item->measure.itemID = item->id;
  SendMessageW(window, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&item->measure));
  const int w = static_cast<int>(item->measure.itemWidth), h = static_cast<int>(item->measure.itemHeight);
  if (w <= 0 || h <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_MENU;
  draw.itemID = item->id;
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = item->checked ? ODS_CHECKED : 0;
  draw.hwndItem = reinterpret_cast<HWND>(menu);
  draw.hDC = dc;
  draw.rcItem = RECT{0, 0, w, h};
  item->drawn = static_cast<BOOL>(SendMessageW(window, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)));
  GdiFlush();
  const auto* p = static_cast<const uint32_t*>(bits);
  item->pixels.assign(p, p + w * h);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Runs inside the menu's loop: reads the open popup's items, has the strip
// window measure and draw each, and closes the menu.
void CALLBACK InspectOpenMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND popup = FindWindowW(L"#32768", nullptr);
  HMENU menu = popup ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
  if (!menu) return;  // not open yet: the next tick looks again
  KillTimer(nullptr, timer);
  g_seen.found = true;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    SeenItem item;
    wchar_t text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 127;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    item.id = info.wID;
    item.ownerDrawn = (info.fType & MFT_OWNERDRAW) != 0;
    item.checked = (info.fState & MFS_CHECKED) != 0;
    item.text = text;
    RECT rect{};
    if (GetMenuItemRect(g_seen.window, menu, static_cast<UINT>(i), &rect)) {
      item.rectHeight = rect.bottom - rect.top;
      item.rectWidth = rect.right - rect.left;
    }
    DrawItem(g_seen.window, menu, &item);
    g_seen.items.push_back(std::move(item));
  }
  EndMenu();
}

double CurveLevel(int curve, double t) {
  switch (curve) {
    case kFadeCurveLinear: return t;
    case kFadeCurveFast: return 1 - (1 - t) * (1 - t);
    case kFadeCurveSlow: return t * t;
    case kFadeCurveSmooth: return 3 * t * t - 2 * t * t * t;
    case kFadeCurveSharp: return 4 * t * t * t - 6 * t * t + 3 * t;
    default: return -1;
  }
}

class FadeCurveMenuTest : public MainTimelineTest {
 protected:
  // Row 0 audio: a [1 s, 5 s] with 1 s fades at gain 0.5; b [6 s, 8 s] with
  // a 1 s fade-out crossing into d [7.5 s, 9.5 s].
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedPaint_ = g_eventPaintSettings;
    g_eventPaintSettings.showXFadeMode = 2;
    MakeTimeline({QZTRACK_AUDIO});
    a = AddEvent(0, 1 * kSecond, 4 * kSecond);
    b = AddEvent(0, 6 * kSecond, 2 * kSecond);
    d = AddEvent(0, 75 * kSecond / 10, 2 * kSecond);
    a->fade.fadeIn = a->fade.fadeOut = kSecond;
    a->fade.gain = b->fade.gain = 0.5f;
    b->fade.fadeOut = d->fade.fadeIn = kSecond;
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  void TearDown() override {
    g_eventPaintSettings = savedPaint_;
    MainTimelineTest::TearDown();
  }
  int BelowGainLine(const QZEVENT* e) {
    TrackRowLayout layout{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &layout));
    EventViewState view{};
    Event_LayoutView(e, ctx, 0, 20 * kSecond, &layout.eventArea, &view);
    return Event_GainToY(e->fade.gain, &view) + 20;
  }
  // A real right click on the fade; the menu is read while it is open.
  void RightClickAndInspect(int x, int y) {
    g_seen = Seen{};
    g_seen.window = window;
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    ASSERT_EQ(TrackView_FadeDragState(), kFadeDragRightPressed);
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, InspectOpenMenu);
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
    if (!g_seen.found) KillTimer(nullptr, timer);
  }

  EventPaintSettings savedPaint_{};
  QZEVENT *a = nullptr, *b = nullptr, *d = nullptr;
};

TEST_F(FadeCurveMenuTest, EachItemIsOwnerDrawnAndDrawsItsCurvesWithTheChoiceMarked) {
  constexpr int kIn[] = {kFadeCurveFast, kFadeCurveLinear, kFadeCurveSlow, kFadeCurveSmooth, kFadeCurveSharp};
  constexpr int kOut[] = {kFadeCurveSlow, kFadeCurveLinear, kFadeCurveFast, kFadeCurveSmooth, kFadeCurveSharp};
  constexpr int kPair[] = {kFadeCurveLinear, kFadeCurveFast, kFadeCurveSlow, kFadeCurveSmooth, kFadeCurveSharp};
  struct Case {
    const char* name;
    QZEVENT* event;
    int64_t at;
    int items;
    UINT checkedItem;  // the position of the current choice
    const int* curves;  // the curve of each item of a single fade, null for the pairs
    bool rising;        // a single fade's curve rises (a fade-in)
  };
  a->fade.curves[0] = kFadeCurveSmooth;
  a->fade.curves[1] = kFadeCurveFast;
  b->fade.curves[1] = kFadeCurveSlow;
  b->fade.curves[3] = kFadeCurveSharp;
  const Case cases[] = {
      {"fade-in of a (smooth)", a, 2 * kSecond, 5, 3, kIn, true},
      {"fade-out of a (fast)", a, 4 * kSecond, 5, 2, kOut, false},
      {"crossfade out of b (sharp in, slow out)", b, 7 * kSecond, 25, 5 * 4 + 2, nullptr, false},
  };
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int steps = UndoSteps();
    RightClickAndInspect(X(k.at), BelowGainLine(k.event));
    ASSERT_TRUE(g_seen.found) << "no menu opened";
    ASSERT_EQ(static_cast<int>(g_seen.items.size()), k.items);
    EXPECT_EQ(UndoSteps(), steps) << "closing the menu changes nothing";
    for (int i = 0; i < k.items; ++i) {
      const SeenItem& item = g_seen.items[static_cast<size_t>(i)];
      SCOPED_TRACE("item " + std::to_string(i));
      EXPECT_TRUE(item.ownerDrawn);
      EXPECT_FALSE(item.text.empty()) << "the text stays for the keys";
      EXPECT_EQ(item.checked, static_cast<UINT>(i) == k.checkedItem);
      ASSERT_TRUE(item.drawn);
      EXPECT_EQ(item.measure.itemHeight, static_cast<UINT>(kFadeImageHeight + 4));
      EXPECT_EQ(item.measure.itemWidth, static_cast<UINT>(kFadeImageWidth + check + 4));
      EXPECT_EQ(item.rectHeight, static_cast<int>(item.measure.itemHeight)) << "the menu took the measured size";
      EXPECT_GE(item.rectWidth, static_cast<int>(item.measure.itemWidth));
      const int w = static_cast<int>(item.measure.itemWidth), h = static_cast<int>(item.measure.itemHeight);
      auto at = [&](int x, int y) { return item.pixels[static_cast<size_t>(y * w + x)] & 0xFFFFFF; };
      const uint32_t background = at(w - 1, 0);
      auto ink = [&](int x, int y) { return at(x, y) != background; };
      // The mark of the current choice left of the picture.
      bool marked = false;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < check; ++x) marked = marked || ink(x, y);
      EXPECT_EQ(marked, item.checked);
      // The picture: rising from its bottom-left corner for a fade-in curve,
      // falling from its top-left corner for a fade-out curve.
      struct Line {
        int curve;
        bool rising;
      };
      std::vector<Line> lines;
      if (k.curves) lines = {{k.curves[i], k.rising}};
      else lines = {{kPair[i / 5], true}, {kPair[i % 5], false}};
      // The segments' control points are whole pixels, so a drawn curve lies
      // up to a pixel and a half off its function; neighbouring curves differ
      // by more than two pixels in at least one of the columns.
      const int top = 2, span = kFadeImageHeight - 1, width = kFadeImageWidth - 1;
      constexpr double kTolerance = 1.5;
      for (const Line& line : lines)
        for (int dx : {8, 16, 24}) {
          const double level = CurveLevel(line.curve, static_cast<double>(dx) / width);
          const double want = line.rising ? top + span * (1 - level) : top + span * level;
          double nearest = 1e9;
          for (int y = 0; y < h; ++y)
            if (ink(check + dx, y)) nearest = std::min(nearest, std::abs(y - want));
          EXPECT_LE(nearest, kTolerance) << "curve " << line.curve << (line.rising ? " rising" : " falling") << ", column "
                                  << dx << ": want y " << want;
        }
    }
  }
}

// Where b's fade-out and d's fade-in cross (from 7.5 s to 8 s) the track's
// segments show d with b as the overlap's second event: the crossfade's
// curves are d's to offer (the pointer over the crossfade names d), and b
// offers none there; b's fade-out before d begins is b's own, as the pair.
TEST_F(FadeCurveMenuTest, TheSecondEventOfACrossfadeOffersNoCurvesInsideIt) {
  ASSERT_TRUE(TrackOverlaps_Update(b->track));
  Mouse(WM_MOUSEMOVE, X(78 * kSecond / 10), BelowGainLine(b));
  const EventHitRecord* hit = TrackView_GetHitRecord(ctx);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->event, d) << "the pointer over the crossfade names the event shown there";
  struct Case {
    const char* name;
    QZEVENT* event;
    int64_t at;  // timeline time
    int items;   // 0: no menu
  };
  const Case cases[] = {
      {"d inside the crossfade", d, 78 * kSecond / 10, 25},
      {"b inside the crossfade", b, 78 * kSecond / 10, 0},
      {"b's fade-out before d begins", b, 72 * kSecond / 10, 25},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BOOL crossfade = FALSE;
    HMENU menu = TrackView_BuildFadeCurveMenu(ctx, k.event, k.at - k.event->start, kFadePartNone, &crossfade, nullptr);
    EXPECT_EQ(menu ? GetMenuItemCount(menu) : 0, k.items);
    EXPECT_EQ(crossfade != FALSE, k.items == 25);
    if (menu) DestroyMenu(menu);
  }
}

}  // namespace

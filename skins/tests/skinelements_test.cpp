// The built-in skin's elements and the drawing entry points, checked against
// plain references: the registry's ids and names, the neutral results of
// every entry point, fills (gradient samples, borders, hollow centres, paint
// flags), text shadows and capitals, theme and user controls, and the list
// items' sixteen states.
#include <gtest/gtest.h>
#include <windows.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "skins/defaultskin.h"
#include "skins/listitemstates.h"
#include "skins/wskynmanager.h"
#include "skins/tests/canvas.h"
#include "skins/tests/teststart.h"

namespace {

// A COLORREF keeps red in its lowest byte, while the canvas pixels and colour literals here keep
// blue there. This swaps the ends: RGB(255, 0, 0), which is 0x0000FF as a COLORREF, becomes
// 0xFF0000.
uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
// Drops the alpha byte so that a sampled colour compares with a canvas pixel: 0xFF00FF00 becomes
// 0x00FF00.
uint32_t RgbOf(uint32_t bgra) { return bgra & 0xFFFFFF; }

// Gives each test a manager of its own, started with the theme on. A test that needs the theme off
// has to start another manager, because the choice is part of the start record given to Init.
class DefaultSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    const WSKYN_START start = TestStartRecord(TRUE);
    ASSERT_EQ(S_OK, manager.Init(&start));
    // Fixes the base units so that metrics in dialog units come out as the same pixel counts
    // whatever the dialog font. Four horizontal units make one base width of 8 pixels, so 2 units
    // are 4 pixels.
    WSkyn_SetDialogBaseUnits(8, 16);
  }
  // GoogleTest calls this even when the assertion in SetUp fails, so Cleanup also has to cope with
  // a manager whose Init did not succeed.
  void TearDown() override { manager.Cleanup(); }
  CQzWSkynManager manager;
};

// Takes 0xAARRGGBB, so the alpha must be spelled out: 0x80FF0000 is half-transparent red, and a
// value without its top byte would be fully clear.
WSKYN_COLOR_PAIR Literal(uint32_t bgra) { return WSkyn_ColourPair(WSkyn_LiteralColour(bgra)); }

TEST_F(DefaultSkin, RegistersExactlyTheBuiltInIdsWithTheirNamesAndKinds) {
  int32_t first = 0, last = 0;
  manager.GetIdRange(&first, &last);
  EXPECT_EQ(1000, first);
  EXPECT_EQ(1250, last) << "251 elements";
  // A sample of the registry that includes both ends of the id range. The kind comes from the
  // registry and can't be read off the name: the arrow entry ends in "Fill" yet is a control, and
  // the empty name is a valid key for the fill 1000.
  struct Row {
    const wchar_t* name;
    int32_t kind, id;
  } rows[] = {
      {L"", WSKYN_KIND_FILL, 1000},
      {L"System.Color.ScrollBar", WSKYN_KIND_COLOR, 1001},
      {L"System.Color.HotLight", WSKYN_KIND_COLOR, 1026},
      {L"System.Color.MenuBar", WSKYN_KIND_COLOR, 1030},
      {L"System.Font.Message.Font", WSKYN_KIND_FONT, 1045},
      {L"System.Dialog.Base.UnitY.Metric", WSKYN_KIND_METRIC, 1049},
      {L"System.PushButton.Control", WSKYN_KIND_CONTROL, 1056},
      {L"System.StaticText.Text", WSKYN_KIND_TEXT, 1061},
      {L"System.ComboBox.Focus.Fill", WSKYN_KIND_FILL, 1101},
      {L"System.ToolTip.Default.Font", WSKYN_KIND_FONT, 1102},
      {L"Dezu.TitleHeader.Background.Fill", WSKYN_KIND_FILL, 1103},
      {L"Dezu.TitleHeader.Font", WSKYN_KIND_FONT, 1107},
      {L"Dezu.ProsumerTab.Button.Arrow.Fill", WSKYN_KIND_CONTROL, 1139},
      {L"System.VScroll.Height.Metric", WSKYN_KIND_METRIC, 1180},
      {L"Dezu.Banner.Content.BottomLine.DistFromBottom", WSKYN_KIND_METRIC, 1198},
      {L"Dezu.WListView.Item.Select.Control", WSKYN_KIND_CONTROL, 1212},
      {L"Dezu.WListView.ListViewItem.ImageSpacing.Metric", WSKYN_KIND_METRIC, 1240},
      {L"Dezu.TrimVideo.Grip.Control", WSKYN_KIND_CONTROL, 1250},
  };
  for (const Row& r : rows) {
    // The narrowing of the name is for the failure message alone and works because these names are
    // plain ASCII.
    EXPECT_EQ(r.id, manager.FindElementId(r.name, r.kind)) << std::string(r.name, r.name + lstrlenW(r.name));
  }
  EXPECT_EQ(-1, manager.FindElementId(L"System.Color.ScrollBar", WSKYN_KIND_FILL)) << "a name is found with its kind";
  // Colour ids follow the GetSysColor indices. Up to index 24 the id is 1001 plus the index, so
  // COLOR_BTNTEXT, 18, is 1019. Index 25 is skipped, so from there on it is 1000 plus the index:
  // COLOR_HOTLIGHT, 26, is 1026 and COLOR_MENUBAR, 30, is 1030.
  EXPECT_EQ(Rgb(GetSysColor(COLOR_BTNTEXT)), Rgb(manager.GetColorRef(1019)));
  EXPECT_EQ(Rgb(GetSysColor(COLOR_GRAYTEXT)), Rgb(manager.GetColorRef(1018)));
  EXPECT_EQ(Rgb(GetSysColor(COLOR_HOTLIGHT)), Rgb(manager.GetColorRef(1026))) << "index 25 has no colour element";
  EXPECT_EQ(4, manager.GetMetric(1060)) << "2 dialog units across with base units 8";
  EXPECT_EQ(8, manager.GetMetric(1244) + 8) << "0 dialog units down";
  EXPECT_EQ(15, manager.GetMetric(1110));
  // This metric follows the system's scroll bar size, so it is compared with a live value and not
  // with a constant.
  EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), manager.GetMetric(1177));
  // Here -1 means that no element is set, the same value FindElementId gives when its search
  // fails.
  EXPECT_EQ(-1, manager.GetDialogBackgroundId(nullptr)) << "dialog backgrounds are not skinned by default";
  // Derived fonts: bold and underlined from the icon font.
  WSKYN_FONT_DEF bold{}, icon{};
  // Element 1228 takes its height from 1038 and adds weight and underline of its own. The height
  // is compared with 1038's because it depends on the user's settings.
  ASSERT_EQ(S_OK, manager.GetFontDefById(1228, &bold));
  ASSERT_EQ(S_OK, manager.GetFontDefById(1038, &icon));
  EXPECT_EQ(FW_BOLD, bold.font.lfWeight);
  EXPECT_TRUE(bold.font.lfUnderline);
  EXPECT_EQ(icon.font.lfHeight, bold.font.lfHeight);
}

// ---- every entry point with an id that names nothing of its kind ----

struct EntryCase {
  const char* name;
  // This id lies inside the registered range, so it gets past a check of the range and fails only
  // when the element's kind is looked at.
  int32_t wrongKindId;  // an element of another kind
  // True when the entry point gave its neutral result for the id.
  std::function<bool(CQzWSkynManager&, int32_t, Canvas&)> neutral;
};

// The box measures 16 by 10 and sits inside a 20 by 14 canvas, so there is room around it to
// notice painting that spills over an edge.
const RECT kBox{2, 2, 18, 12};
bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }
// Checks that black covers the box and stops at its edges. Right and bottom are exclusive, so (17,
// 11) is the last pixel inside and (18, 12) the first one outside, which must still be white.
bool BlackBox(Canvas& c) { return c.At(5, 5) == 0 && c.At(17, 11) == 0 && c.At(1, 1) == kWhite && c.At(18, 12) == kWhite; }
bool Zero(SIZE s) { return s.cx == 0 && s.cy == 0; }
bool Zero(WSKYN_COLORVALUE v) { return !v.blue && !v.green && !v.red && !v.alpha; }

// The neutral result depends on what a call produces. Painting into a rectangle fills it black,
// painting a fill, control or image at a point draws nothing, text is drawn in 0xC8C8C8, sizes,
// offsets and flags become zero, and a rectangle calculation returns the rectangle it was given. A
// new entry point needs a row here, with the result its callers can rely on.
std::vector<EntryCase> EntryCases() {
  // Most outputs start as 9, so a call that returns without writing its output fails the check.
  // Rectangles start empty for the same reason, as they must end up equal to kBox. The two colour
  // getters use 1031 as their wrong id because 1001 is itself a colour. The next animation time is
  // the time passed in plus 10000000, so 5 gives 10000005.
  return {
      {"PaintFillRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintFillRect(nullptr, c.Dc(), id, &kBox, TRUE, nullptr); return BlackBox(c); }},
      {"GetFillContentRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { RECT r{}; m.GetFillContentRect(id, kBox, &r); return SameRect(r, kBox); }},
      {"GetFillBoundsRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { RECT r{}; m.GetFillBoundsRect(id, kBox, &r); return SameRect(r, kBox); }},
      {"GetFillPreferredSize", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { SIZE s{9, 9}; m.GetFillPreferredSize(id, &s); return Zero(s); }},
      {"GetFillOffset", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { POINT p{9, 9}; m.GetFillOffset(id, &p); return p.x == 0 && p.y == 0; }},
      {"GetFillPaintFlags", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { uint32_t f[2] = {9, 9}; m.GetFillPaintFlags(id, f); return !f[0] && !f[1]; }},
      {"SampleFillColor", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { WSKYN_COLORVALUE v{9, 9, 9, 9}; m.SampleFillColor(&v, id, kBox, 5, 5, nullptr); return Zero(v); }},
      {"PaintFillPlaced", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintFillPlaced(c.Dc(), id, &kBox, 0x5, nullptr); return BlackBox(c); }},
      {"PaintFillAt", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintFillAt(c.Dc(), id, 2, 2, nullptr); return c.AllOf(kWhite); }},
      {"PaintControlPlaced", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintControlPlaced(c.Dc(), id, 1, &kBox, 0x5, nullptr); return BlackBox(c); }},
      {"PaintControlAt", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintControlAt(c.Dc(), id, 1, 2, 2, nullptr); return c.AllOf(kWhite); }},
      {"PlaceImage", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { RECT r{}; return m.PlaceImage(id, &r, kBox, 0x5) == 1 && SameRect(r, kBox); }},
      {"PaintImagePlaced", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintImagePlaced(c.Dc(), id, &kBox, 0x5, 1.0f); return BlackBox(c); }},
      {"PaintImageAt", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintImageAt(c.Dc(), id, 2, 2, 1.0f); return c.AllOf(kWhite); }},
      {"PaintElementRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintElementRect(nullptr, c.Dc(), id, 1, &kBox, FALSE, nullptr); return BlackBox(c); }},
      {"DrawControlText", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.DrawControlText(c.Dc(), id, 1, L"Wg", &kBox, nullptr, nullptr); return c.Count(0xC8C8C8) > 0 && c.Count(0) == 0; }},
      {"IsControlStateTransparent", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { return m.IsControlStateTransparent(id, 1) == 0; }},
      {"GetControlStateSize", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { SIZE s{9, 9}; m.GetControlStateSize(id, 1, &s); return Zero(s); }},
      {"GetControlStateOffset", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { POINT p{9, 9}; m.GetControlStateOffset(id, 1, &p); return p.x == 0 && p.y == 0; }},
      {"GetControlContentRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { RECT r{}; m.GetControlContentRect(id, 1, kBox, &r); return SameRect(r, kBox); }},
      {"GetControlBoundsRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { RECT r{}; m.GetControlBoundsRect(id, 1, kBox, &r); return SameRect(r, kBox); }},
      {"GetControlCharSize", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { SIZE s{9, 9}; m.GetControlCharSize(id, 1, &s); return Zero(s); }},
      {"GetControlFontDef", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { WSKYN_FONT_DEF d{}; d.kind = 9; m.GetControlFontDef(id, 1, &d); return d.kind == 0 && d.font.lfHeight == 0; }},
      {"GetControlPaintFlags", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { uint32_t f[2] = {9, 9}; return m.GetControlPaintFlags(id, 1, f) == 0 && !f[0] && !f[1]; }},
      {"GetControlTextExtent", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { SIZE s{9, 9}; m.GetControlTextExtent(id, 1, L"Wg", &s); return Zero(s); }},
      {"CalcControlTextRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { RECT r{}; m.CalcControlTextRect(id, 1, L"Wg", kBox, nullptr, &r); return SameRect(r, kBox); }},
      {"ControlHasState", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { return m.ControlHasState(id, 1) == 0; }},
      {"SampleControlColor", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { WSKYN_COLORVALUE v{9, 9, 9, 9}; m.SampleControlColor(&v, id, 1, kBox, 5, 5, nullptr); return Zero(v); }},
      {"DrawSkinText", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.DrawSkinText(c.Dc(), id, L"Wg", &kBox, nullptr, nullptr); return c.Count(0xC8C8C8) > 0 && c.Count(0) == 0; }},
      {"DrawSkinTextAt", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.DrawSkinTextAt(c.Dc(), id, L"Wg", 2, 2, nullptr); return c.Count(0xC8C8C8) > 0 && c.Count(0) == 0; }},
      {"GetTextFontDef", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { WSKYN_FONT_DEF d{}; d.kind = 9; m.GetTextFontDef(id, &d); return d.kind == 0; }},
      {"GetTextCharSize", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { SIZE s{9, 9}; m.GetTextCharSize(id, &s); return Zero(s); }},
      {"GetSkinTextExtent", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { SIZE s{9, 9}; m.GetSkinTextExtent(id, L"Wg", &s); return Zero(s); }},
      {"CalcSkinTextRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { RECT r{}; m.CalcSkinTextRect(id, L"Wg", kBox, nullptr, &r); return SameRect(r, kBox); }},
      {"GetFontDefById", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { WSKYN_FONT_DEF d{}; return m.GetFontDefById(id, &d) == QZSKYN_E_NOELEMENT; }},
      {"GetFontCharSize", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { SIZE s{9, 9}; m.GetFontCharSize(id, &s); return Zero(s); }},
      {"GetFontTextExtent", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { SIZE s{9, 9}; m.GetFontTextExtent(id, L"Wg", &s); return Zero(s); }},
      {"CalcFontTextRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { RECT r{}; m.CalcFontTextRect(id, L"Wg", kBox, nullptr, &r); return SameRect(r, kBox); }},
      {"GetColorRGBA", 1031, [](CQzWSkynManager& m, int32_t id, Canvas&) { WSKYN_COLORVALUE v{9, 9, 9, 9}; m.GetColorRGBA(&v, id); return Zero(v); }},
      {"GetColorRef", 1031, [](CQzWSkynManager& m, int32_t id, Canvas&) { return m.GetColorRef(id) == 0; }},
      {"GetMetric", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { return m.GetMetric(id) == 0; }},
      {"PaintImageRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintImageRect(c.Dc(), id, &kBox, 1.0f); return BlackBox(c); }},
      {"GetImageSize", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { SIZE s{9, 9}; m.GetImageSize(id, &s); return Zero(s); }},
      {"PaintImageSetItemRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintImageSetItemRect(c.Dc(), id, 0, &kBox); return BlackBox(c); }},
      {"PaintAnimationRect", 1001, [](CQzWSkynManager& m, int32_t id, Canvas& c) { m.PaintAnimationRect(c.Dc(), id, 0, &kBox); return BlackBox(c); }},
      {"GetAnimationFrameRate", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { return m.GetAnimationFrameRate(id) == 1.0; }},
      {"GetAnimationNextTime", 1001, [](CQzWSkynManager& m, int32_t id, Canvas&) { return m.GetAnimationNextTime(id, 5) == 10000005; }},
  };
}

TEST_F(DefaultSkin, EveryEntryPointGivesItsNeutralResultForAMissingIdOrAnotherKind) {
  for (const EntryCase& entry : EntryCases()) {
    // 999 and 1251 lie directly outside the registered range of 1000 to 1250, where a bound that
    // is off by one would show. The negative id would index before the start of a table.
    for (int32_t id : {999, 1251, -5, entry.wrongKindId}) {
      // Each call gets a new white canvas, since a black box left by an earlier id would spoil the
      // checks for white.
      Canvas canvas(20, 14);
      EXPECT_TRUE(entry.neutral(manager, id, canvas)) << entry.name << " with id " << id;
    }
  }
}

// ---- fills against references ----

TEST_F(DefaultSkin, AGradientSamplesAndPaintsTheInterpolatedGrey) {
  // The ends are opaque black and opaque white, so the red, green and blue of a sample are equal
  // and the grey level reads directly as the interpolation weight.
  CQzWSkynElementGradientFill fill(Literal(0xFF000000), Literal(0xFFFFFFFF), WSKYN_GRADIENT_HORIZONTAL,
                                   WSkyn_FillGeometry());
  const RECT r{0, 0, 256, 4};
  // The position is divided by the width less one, so the last column gets the pure end colour. At
  // x = 51 that is 51 / 255 = 0.2, a grey of 0.2 * 255 = 51, which is 0x33. Dividing by the width
  // of 256 would leave the last column short of white.
  EXPECT_EQ(0xFF000000u, fill.SampleColor(&manager, r, 0, 1, nullptr));
  EXPECT_EQ(0xFFFFFFFFu, fill.SampleColor(&manager, r, 255, 1, nullptr));
  EXPECT_EQ(0xFF333333u, fill.SampleColor(&manager, r, 51, 1, nullptr)) << "t = 0.2, weight 51";
  uint32_t flags[2] = {0, 0};
  fill.GetPaintFlags(&manager, flags);
  EXPECT_EQ(0x110u, flags[0]);
  // Painted, every column is within one step of the sample.
  Canvas canvas(256, 4);
  fill.Paint(CQzWSkynPaintContext{&manager, nullptr, canvas.Dc(), nullptr}, r, 0, nullptr);
  for (int x : {0, 51, 128, 200, 255}) {
    // One byte is enough because the colour is a grey. The tolerance of 1 lets the painted and the
    // sampled value be rounded differently, while a shift by several columns would still fail.
    const int painted = static_cast<int>(canvas.At(x, 2) & 0xFF);
    const int sampled = static_cast<int>(fill.SampleColor(&manager, r, x, 2, nullptr) & 0xFF);
    EXPECT_NEAR(sampled, painted, 1) << "x " << x;
  }
}

TEST_F(DefaultSkin, BordersFollowTheirModeAndAlwaysShrinkTheFill) {
  // Left 2 pixels green, top 3 pixels red, the fill blue, on (0, 0, 100, 50).
  struct Case {
    // The mode decides which strip is painted where two borders meet, or that no strip is painted.
    // It doesn't change where the fill begins, so the centre colour is the same in the three rows.
    int32_t mode;
    uint32_t corner, left, top, centre;
  } cases[] = {
      {0, 0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF},  // the top strip owns the corner
      {1, 0x00FF00, 0x00FF00, 0xFF0000, 0x0000FF},  // the left strip owns the corner
      {2, kWhite, kWhite, kWhite, 0x0000FF},        // no border, yet the fill starts at (2, 3)
  };
  for (const Case& c : cases) {
    WSKYN_FILL_GEOMETRY g = WSkyn_FillGeometry();
    // Each entry is a colour and a width in pixels. The two widths differ, so mixing up the
    // horizontal and the vertical border would move the fill's first pixel away from (2, 3).
    g.border[WSKYN_SIDE_LEFT] = {Literal(0xFF00FF00), 2};
    g.border[WSKYN_SIDE_TOP] = {Literal(0xFFFF0000), 3};
    g.borderMode = c.mode;
    CQzWSkynElementColorFill fill(Literal(0xFF0000FF), g);
    Canvas canvas(100, 50);
    fill.Paint(CQzWSkynPaintContext{&manager, nullptr, canvas.Dc(), nullptr}, RECT{0, 0, 100, 50}, 0, nullptr);
    // The pixel (1, 1) lies in both strips, as x is below 2 and y is below 3, so its colour tells
    // which strip owns the corner.
    EXPECT_EQ(c.corner, canvas.At(1, 1)) << "mode " << c.mode;
    EXPECT_EQ(c.left, canvas.At(1, 30)) << "mode " << c.mode;
    EXPECT_EQ(c.top, canvas.At(50, 2)) << "mode " << c.mode;
    // This is the first pixel past both borders. The far corner on the next line shows that the
    // sides without a border take nothing from the fill.
    EXPECT_EQ(c.centre, canvas.At(2, 3)) << "mode " << c.mode;
    EXPECT_EQ(c.centre, canvas.At(99, 49)) << "mode " << c.mode;
    uint32_t sampled = 0;
    // Sampling has to agree with painting: it names the colour painted at the overlap, and returns
    // false in mode 2, where no border is drawn. The output is left unread in that case.
    EXPECT_EQ(c.mode != 2, fill.SampleBorderColor(&manager, RECT{0, 0, 100, 50}, 1, 1, &sampled)) << "mode " << c.mode;
    if (c.mode != 2) EXPECT_EQ(c.corner, RgbOf(sampled)) << "mode " << c.mode;
  }
}

TEST_F(DefaultSkin, ClipInsetsLeaveTheCentreAndTheSavedStateDepthAsTheyWere) {
  struct Case {
    // An inset of 4 on a 20 pixel square leaves a painted ring two pixels wide around a hole. An
    // inset of 20 on a 15 pixel square leaves no room for a hole, so the whole square is painted,
    // as it is with an inset of 0.
    int32_t insetWord;  // on every side
    int size;
    bool centreFilled;
  } cases[] = {{20, 15, true}, {4, 20, false}, {0, 20, true}};
  for (const Case& c : cases) {
    WSKYN_FILL_GEOMETRY g = WSkyn_FillGeometry();
    for (int32_t& inset : g.clipInsets) inset = c.insetWord;
    CQzWSkynElementColorFill fill(Literal(0xFF0000FF), g);
    Canvas canvas(c.size, c.size);
    // SaveDC returns the depth of the saved states, and the restore takes that probe off again. If
    // the painting saved the DC without restoring it, the second probe would return one more than
    // the first, and the clip region for the hole would go on limiting whatever is drawn later.
    const int before = SaveDC(canvas.Dc());
    RestoreDC(canvas.Dc(), -1);
    fill.Paint(CQzWSkynPaintContext{&manager, nullptr, canvas.Dc(), nullptr}, canvas.Rect(), 0, nullptr);
    const int after = SaveDC(canvas.Dc());
    RestoreDC(canvas.Dc(), -1);
    EXPECT_EQ(before, after) << "inset word " << c.insetWord;
    EXPECT_EQ(0x0000FFu, canvas.At(0, 0)) << "inset word " << c.insetWord;
    // The middle pixel is (10, 10) on the 20 pixel canvas and (7, 7) on the 15 pixel one.
    EXPECT_EQ(c.centreFilled ? 0x0000FFu : kWhite, canvas.At(c.size / 2, c.size / 2)) << "inset word " << c.insetWord;
    if (!c.centreFilled) {
      // Together these two pixels place the inner edge of the ring exactly: (1, 1) is its last
      // pixel on the diagonal and (2, 2) the first inside the hole.
      EXPECT_EQ(0x0000FFu, canvas.At(1, 1));
      EXPECT_EQ(kWhite, canvas.At(2, 2)) << "two pixels from the edge the centre starts";
    }
  }
}

TEST_F(DefaultSkin, PaintFlagsTellHowAFillLooksWithoutPaintingIt) {
  // The two borders differ in whether they match the green fill. A matching border leaves the fill
  // in a single colour, which can still be reported, while a blue one doesn't.
  WSKYN_FILL_GEOMETRY bordered = WSkyn_FillGeometry();
  bordered.border[WSKYN_SIDE_TOP] = {Literal(0xFF0000FF), 1};
  WSKYN_FILL_GEOMETRY sameBorder = WSkyn_FillGeometry();
  sameBorder.border[WSKYN_SIDE_LEFT] = {Literal(0xFF00FF00), 1};
  // In these rows bit 0x1 is set for the colours whose alpha is below 0xFF. The left border
  // carries 0x1010 and the top border 0x2020, even where the border has the fill's own colour. The
  // second output holds a colour just for the two rows that are opaque green throughout, and is 0
  // otherwise.
  struct Case {
    const char* what;
    // The table owns these fills, and the loop below deletes each after its checks. Those checks
    // must stay EXPECT, since an ASSERT would leave the loop before the delete. Deleting through
    // the base class relies on its virtual destructor.
    CQzWSkynElementFill* fill;
    uint32_t flags, colour;
  } cases[] = {
      {"half-transparent red", new CQzWSkynElementColorFill(Literal(0x80FF0000), WSkyn_FillGeometry()), 0x1, 0},
      {"opaque green", new CQzWSkynElementColorFill(Literal(0xFF00FF00), WSkyn_FillGeometry()), 0x50000, 0xFF00FF00},
      {"clear", new CQzWSkynElementColorFill(Literal(0x00000000), WSkyn_FillGeometry()), 0x20001, 0},
      {"green with a blue top border", new CQzWSkynElementColorFill(Literal(0xFF00FF00), bordered), 0x2020, 0},
      {"green with a green left border", new CQzWSkynElementColorFill(Literal(0xFF00FF00), sameBorder), 0x51010,
       0xFF00FF00},
      {"vertical gradient", new CQzWSkynElementGradientFill(Literal(0xFF000000), Literal(0x80FFFFFF), 1,
                                                            WSkyn_FillGeometry()), 0x221, 0},
      {"dots", new CQzWSkynElementPatternFill(WSkyn_FocusPattern(), WSkyn_FocusGeometry()), 0x40030, 0},
  };
  for (const Case& c : cases) {
    uint32_t flags[2] = {0, 0};
    c.fill->GetPaintFlags(&manager, flags);
    EXPECT_EQ(c.flags, flags[0]) << c.what;
    EXPECT_EQ(c.colour, flags[1]) << c.what;
    delete c.fill;
  }
  uint32_t theme[2] = {0, 0};
  CQzWSkynElementThemeFill(1, 1, 1).GetPaintFlags(&manager, theme);
  // Bit 0x1 is masked out of the comparison, so the test makes no demand on whether the theme part
  // is transparent. The other bits must be exactly 0x3330.
  EXPECT_EQ(0x3330u, theme[0] & ~1u) << "a theme fill varies every way";
}

TEST_F(DefaultSkin, OpacityScalesAFillAndNothingIsDrawnBelowHalfAStep) {
  // Black on a white canvas makes even a faint trace of painting visible to the first check.
  CQzWSkynElementColorFill fill(Literal(0xFF000000), WSkyn_FillGeometry());
  Canvas canvas(10, 10);
  const CQzWSkynPaintContext context{&manager, nullptr, canvas.Dc(), nullptr};
  // An opacity of 0.001 is 0.255 of a step on the scale of 255, which rounds to no step at all, so
  // the canvas must stay exactly white.
  WSKYN_FILL_PAINT_PARAMS params{0.001f, 0, {}, 0, {0, 0}, 1.0f, 1.0f};
  fill.Paint(context, canvas.Rect(), 0, &params);
  EXPECT_TRUE(canvas.AllOf(kWhite));
  params.opacity = 0.5f;
  fill.Paint(context, canvas.Rect(), 0, &params);
  // Half of 255 is 127.5, and the blend can round that either way, hence the tolerance of 2.
  const int grey = static_cast<int>(canvas.At(5, 5) & 0xFF);
  EXPECT_NEAR(127, grey, 2) << "black at half opacity over white";
}

// ---- texts ----

TEST_F(DefaultSkin, ShadowsWidenTheExtentAndCapitalsMeasureAsDrawn) {
  const WSKYN_FONT_DEF font = WSkyn_DerivedFontDef(1031);
  WSKYN_TEXT_COLORS plainColours = WSkyn_TextColors(Literal(0xFF000000));
  WSKYN_TEXT_COLORS shadowColours = plainColours;
  // The shadow offsets have opposite signs on purpose. The extent must grow by their absolute
  // values, so the -1 adds a pixel to the height; adding it with its sign would make the text
  // lower by one.
  shadowColours.flags = WSKYN_TEXT_SHADOW;
  shadowColours.shadowX = 2;
  shadowColours.shadowY = -1;
  WSKYN_TEXT_COLORS capsColours = plainColours;
  capsColours.flags = WSKYN_TEXT_ALLCAPS;
  CQzWSkynElementGDIText plain(plainColours, font), shadowed(shadowColours, font), caps(capsColours, font);
  SIZE a{}, b{}, upper{}, mixed{};
  plain.GetTextExtent(&manager, L"Mix", 3, &a, nullptr);
  shadowed.GetTextExtent(&manager, L"Mix", 3, &b, nullptr);
  EXPECT_EQ(a.cx + 2, b.cx);
  EXPECT_EQ(a.cy + 1, b.cy);
  // The bounds are far larger than the text, so they don't limit either rectangle and the
  // difference between the two comes from the shadow alone.
  RECT bounds{0, 0, 200, 50}, ra{}, rb{};
  const WSKYN_TEXT_FORMAT format{DT_LEFT | DT_TOP | DT_SINGLELINE};
  plain.CalcTextRect(&manager, L"Mix", 3, bounds, &format, &ra, nullptr);
  shadowed.CalcTextRect(&manager, L"Mix", 3, bounds, &format, &rb, nullptr);
  // The rectangle grows at its right and bottom edges, by 2 and 1, although the shadow itself lies
  // above the text.
  EXPECT_EQ(ra.right + 2, rb.right);
  EXPECT_EQ(ra.bottom + 1, rb.bottom);
  // The control text stays "Mix" and the flag does the capitals, so its width must match "MIX"
  // measured without the flag. Measuring the string as passed would give a width too narrow for
  // what is drawn.
  caps.GetTextExtent(&manager, L"Mix", 3, &mixed, nullptr);
  plain.GetTextExtent(&manager, L"MIX", 3, &upper, nullptr);
  EXPECT_EQ(upper.cx, mixed.cx);
  // Drawn, the capitals cover what "MIX" covers.
  Canvas drawnCaps(60, 20), drawnUpper(60, 20);
  caps.PaintText(CQzWSkynPaintContext{&manager, nullptr, drawnCaps.Dc(), nullptr}, L"Mix", 1, 1, nullptr, nullptr,
                 nullptr, nullptr);
  plain.PaintText(CQzWSkynPaintContext{&manager, nullptr, drawnUpper.Dc(), nullptr}, L"MIX", 1, 1, nullptr, nullptr,
                  nullptr, nullptr);
  // Without this check, two canvases with no black pixel would pass the comparison that follows.
  EXPECT_GT(drawnCaps.Count(0), 0);
  EXPECT_EQ(drawnUpper.Count(0), drawnCaps.Count(0));
  // The shadow is painted 2 right and 1 up of where the text is: the shadow
  // alone (a clear text colour) covers the text's pixels moved by (2, -1).
  WSKYN_TEXT_COLORS shadowOnly = shadowColours;
  // The text colour is clear, so what appears on the canvas is the shadow. The pixels are compared
  // by colour as well as by place, which also requires the default shadow colour to match the
  // text's black.
  shadowOnly.text = Literal(0x00000000);
  CQzWSkynElementGDIText shadowText(shadowOnly, font);
  Canvas drawnText(60, 24), drawnShadow(60, 24);
  plain.PaintText(CQzWSkynPaintContext{&manager, nullptr, drawnText.Dc(), nullptr}, L"M", 10, 6, nullptr, nullptr,
                  nullptr, nullptr);
  shadowText.PaintText(CQzWSkynPaintContext{&manager, nullptr, drawnShadow.Dc(), nullptr}, L"M", 10, 6, nullptr,
                       nullptr, nullptr, nullptr);
  // Counts the text pixels so that two blank canvases can't pass for a match.
  int inked = 0;
  // The ranges keep the shifted position on the canvas: y starts at 1 because y - 1 is read, and x
  // ends at 57 because x + 2 may not go past 59.
  for (int y = 1; y < 24; ++y)
    for (int x = 0; x < 58; ++x) {
      inked += drawnText.At(x, y) != kWhite;
      EXPECT_EQ(drawnText.At(x, y), drawnShadow.At(x + 2, y - 1)) << x << ", " << y;
    }
  EXPECT_GT(inked, 0);
}

TEST_F(DefaultSkin, ATextBelowHalfAStepOfOpacityDrawsNothing) {
  CQzWSkynElementGDIText text(WSkyn_TextColors(Literal(0xFF000000)), WSkyn_DerivedFontDef(1031));
  // The theme text draws by another route than the GDI text, so the opacity limit is checked for
  // each of them.
  CQzWSkynElementThemeText theme(1, 1, 1);
  const WSKYN_TEXT_PAINT_PARAMS params{0.001f, 0, {}, nullptr};
  // The casts give both list entries the same pointer type, without which the compiler can't
  // deduce the type of the list.
  for (CQzWSkynElementText* element : {static_cast<CQzWSkynElementText*>(&text), static_cast<CQzWSkynElementText*>(&theme)}) {
    Canvas canvas(60, 20);
    element->PaintText(CQzWSkynPaintContext{&manager, nullptr, canvas.Dc(), nullptr}, L"Mix", 1, 1, nullptr, nullptr,
                       &params, nullptr);
    EXPECT_TRUE(canvas.AllOf(kWhite));
  }
}

// ---- controls ----

TEST_F(DefaultSkin, ThemeControlsHaveTheThemesStates) {
  // The cases sit at the limits of a part's states: part 1 of class 13 has states 1 to 20, so 0
  // and 21 are refused. Part 2 of class 9 has no states, although part 3 after it does.
  struct Case {
    int32_t themeClass, part, state;
    bool has;
  } cases[] = {{13, 1, 0, false}, {13, 1, 1, true},  {13, 1, 20, true}, {13, 1, 21, false}, {13, 11, 1, false},
               {1, 3, 12, true},  {1, 3, 13, false}, {9, 2, 1, false},  {9, 3, 5, true},    {15, 1, 4, true}};
  for (const Case& c : cases) {
    CQzWSkynElementThemeControl control(c.themeClass, c.part);
    EXPECT_EQ(c.has, control.HasState(WSKYN_STATE_FILLS, c.state))
        << c.themeClass << "/" << c.part << " state " << c.state;
  }
  CQzWSkynElementThemeControl button(1, 1);
  uint32_t colour = 0;
  // Sampling this theme button succeeds and gives opaque white. A caller gets a usable colour
  // here, which isn't read from the pixels the theme paints.
  EXPECT_EQ(S_OK, button.SampleStateColor(&manager, 3, RECT{0, 0, 9, 9}, 1, 1, nullptr, &colour));
  EXPECT_EQ(0xFFFFFFFFu, colour);
}

// A push button paints something of the theme's, or of the classic look with the theme off.
TEST(ThemeControlPaths, APushButtonPaintsThemedAndClassic) {
  // The theme is chosen when a manager starts, so each pass starts and cleans up its own, without
  // the fixture.
  for (BOOL themed : {TRUE, FALSE}) {
    CQzWSkynManager manager;
    const WSKYN_START start = TestStartRecord(themed);
    ASSERT_EQ(S_OK, manager.Init(&start));
    // Just the pass with the theme off has a certain answer here. With TRUE the result also
    // depends on whether the system's theme is active.
    if (!themed) EXPECT_FALSE(manager.IsThemeActive());
    Canvas canvas(40, 24);
    const RECT r = canvas.Rect();
    manager.PaintElementRect(nullptr, canvas.Dc(), 1056, 1, &r, FALSE, nullptr);
    // The canvas has 40 * 24 = 960 pixels. Fewer white ones prove that something was drawn, and
    // the next check rules out the solid black box that a missing element would give.
    EXPECT_LT(canvas.Count(kWhite), 40 * 24) << "themed " << themed;
    EXPECT_NE(40 * 24, canvas.Count(0)) << "not the missing element's black";
    manager.Cleanup();
  }
}

// The supported theme states written as the theme publishes them, part by
// part: each part has states 1 to its count, and the part after a class's
// last has none.
TEST_F(DefaultSkin, ThemeControlsHaveEveryStateOfTheirPartAndNoOther) {
  struct ClassStates {
    int32_t themeClass;
    // The index is the part number less one. A count of 0 in the middle, as for part 2 of class 9,
    // is a part without states and doesn't end the class.
    std::vector<int32_t> counts;  // of parts 1, 2, ...
  } classes[] = {
      {1, {5, 8, 12, 2}},
      {3, {6, 6, 6, 6, 6, 6}},
      {6, {3, 3, 3, 2}},
      {8, {5, 5, 5, 5, 5, 5, 5, 5}},
      {9, {1, 0, 5}},
      {11, {5, 2}},
      {13, {20, 4, 4, 4, 4, 4, 4, 4, 4, 2}},
      {15, {4}},
  };
  for (const ClassStates& c : classes) {
    // The loop runs one part past the end of the list, where the count is taken as 0. Every state
    // must then be refused, including state 1.
    for (int32_t part = 1; part <= static_cast<int32_t>(c.counts.size()) + 1; ++part) {
      const int32_t count = part <= static_cast<int32_t>(c.counts.size()) ? c.counts[part - 1] : 0;
      CQzWSkynElementThemeControl control(c.themeClass, part);
      // These are the two ends of the valid range and the values next to them. With a count of 0
      // the list becomes 0, 1, 0, 1, -1, and none of them is expected to exist.
      for (int32_t state : {0, 1, count, count + 1, -1}) {
        const bool expected = state >= 1 && state <= count;
        EXPECT_EQ(expected, control.HasState(WSKYN_STATE_FILLS, state))
            << "class " << c.themeClass << " part " << part << " state " << state;
        // Theme controls give the same answer for texts as for fills, unlike a user control, which
        // keeps the two lists apart.
        EXPECT_EQ(expected, control.HasState(WSKYN_STATE_TEXTS, state)) << "the list is not looked at";
      }
    }
  }
  // The numbers between the listed classes, and one past the last, must have no states at all, not
  // those of a neighbour.
  for (int32_t themeClass : {0, 2, 4, 5, 7, 10, 12, 14, 16}) {
    CQzWSkynElementThemeControl control(themeClass, 1);
    EXPECT_FALSE(control.HasState(WSKYN_STATE_FILLS, 1)) << "class " << themeClass << " is not in the table";
  }
}

// The built-in push button and check box controls draw what the theme draws
// for their part and state while the theme is on (the test prefix's theme is
// active), and the classic frame controls with the theme turned off.
TEST(ThemeControlPaths, ButtonsAndCheckBoxesMatchTheThemeOrTheClassicFrameControls) {
  // The part and the classic flags serve only to draw the reference. The control is painted from
  // its id and state, so the test fails if the element is registered for another part.
  struct Case {
    int32_t id, part, state;
    UINT classic;
  } cases[] = {
      {1056, BP_PUSHBUTTON, PBS_NORMAL, DFCS_BUTTONPUSH},
      {1056, BP_PUSHBUTTON, PBS_PRESSED, DFCS_BUTTONPUSH | DFCS_PUSHED},
      {1056, BP_PUSHBUTTON, PBS_DISABLED, DFCS_BUTTONPUSH | DFCS_INACTIVE},
      {1058, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, DFCS_BUTTONCHECK},
      {1058, BP_CHECKBOX, CBS_CHECKEDNORMAL, DFCS_BUTTONCHECK | DFCS_CHECKED},
  };
  // With the system's theme off, the themed pass would have no reference to draw, so the test
  // stops here with a clear reason.
  ASSERT_TRUE(IsThemeActive()) << "the test prefix's theme is off";
  // Keeps the pixels of the normal push button from each pass for the comparison at the end.
  std::vector<uint32_t> normalButton[2];  // themed, classic
  for (BOOL themed : {TRUE, FALSE}) {
    CQzWSkynManager manager;
    const WSKYN_START start = TestStartRecord(themed);
    ASSERT_EQ(S_OK, manager.Init(&start));
    EXPECT_EQ(themed, manager.IsThemeActive());
    HTHEME theme = themed ? OpenThemeData(nullptr, L"BUTTON") : nullptr;
    if (themed) {
      ASSERT_NE(nullptr, theme);
    }
    for (const Case& c : cases) {
      // Both canvases start out equal and have the same size, so a pixel that neither side paints
      // doesn't count as a difference.
      Canvas painted(26, 22), reference(26, 22);
      RECT r = painted.Rect();
      manager.PaintElementRect(nullptr, painted.Dc(), c.id, c.state, &r, FALSE, nullptr);
      if (themed)
        DrawThemeBackground(theme, reference.Dc(), c.part, c.state, &r, nullptr);
      else
        DrawFrameControl(reference.Dc(), &r, DFC_BUTTON, c.classic);
      // Differences are counted first and checked once, so a failure gives one message with a
      // number and not up to 26 * 22 = 572 separate ones.
      int differ = 0;
      for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 26; ++x) differ += painted.At(x, y) != reference.At(x, y);
      EXPECT_EQ(0, differ) << "themed " << themed << ", id " << c.id << " state " << c.state;
      // Two untouched canvases would also be equal, so the control must have painted something.
      EXPECT_FALSE(painted.AllOf(kWhite)) << "themed " << themed << ", id " << c.id << " state " << c.state;
      if (c.id == 1056 && c.state == PBS_NORMAL)
        for (int y = 0; y < 22; ++y)
          for (int x = 0; x < 26; ++x) normalButton[themed ? 0 : 1].push_back(painted.At(x, y));
    }
    if (theme) CloseThemeData(theme);
    manager.Cleanup();
  }
  // If both passes drew the same picture, the checks above could pass without the theme switch
  // having any effect.
  EXPECT_NE(normalButton[0], normalButton[1]) << "the theme's button looks like the classic one";
}

TEST_F(DefaultSkin, AUserControlAnswersOnlyForItsStates) {
  CQzWSkynElementUserControl control;
  // States are added in order from 0, each number being the next free place in the list. The
  // control holds 3 fills after this loop, so state 5 below is out of turn: the call still returns
  // S_OK, but the count stays 3.
  for (int32_t state = 0; state < 3; ++state)
    ASSERT_EQ(S_OK, control.AddFillState(state, new CQzWSkynElementColorFill(Literal(0xFF0000FF), WSkyn_FillGeometry())));
  EXPECT_EQ(S_OK, control.AddFillState(5, new CQzWSkynElementColorFill(Literal(0xFF0000FF), WSkyn_FillGeometry())));
  EXPECT_EQ(3, control.FillCount()) << "a state out of turn adds nothing";
  EXPECT_TRUE(control.HasState(WSKYN_STATE_FILLS, 2));
  EXPECT_FALSE(control.HasState(WSKYN_STATE_FILLS, 3));
  // Fills and texts are separate lists, so having a fill for state 0 says nothing about a text.
  EXPECT_FALSE(control.HasState(WSKYN_STATE_TEXTS, 0));
  Canvas canvas(10, 10);
  // The control reports the state it lacks and leaves the canvas alone. The black box for a
  // missing element belongs to the manager's entry points, not to the element.
  EXPECT_EQ(E_INVALIDARG,
            control.PaintState(CQzWSkynPaintContext{&manager, nullptr, canvas.Dc(), nullptr}, 3, canvas.Rect(), 0, nullptr));
  EXPECT_TRUE(canvas.AllOf(kWhite));
  ASSERT_EQ(S_OK, control.AddTextState(0, new CQzWSkynElementGDIText(WSkyn_TextColors(Literal(0xFF000000)),
                                                                     WSkyn_DerivedFontDef(1031))));
  // A null text is accepted and takes up its place, so state 1 is within the list but has no
  // element behind it. The calls below must handle that as well as a state past the end.
  ASSERT_EQ(S_OK, control.AddTextState(1, nullptr));
  HFONT font = nullptr;
  // The call fails but still hands out a font, so a caller that ignores the result has something
  // to select into its DC.
  EXPECT_EQ(E_INVALIDARG, control.GetStateFont(&manager, 1, &font, nullptr)) << "an empty entry";
  EXPECT_NE(nullptr, font);
  SIZE size{9, 9};
  // The size starts as 9 to show that the failing call writes zero to it. The result code differs
  // from the one GetStateFont gives for the same empty entry.
  EXPECT_EQ(QZSKYN_E_NOELEMENT, control.GetStateTextExtent(&manager, 1, L"a", 1, &size, nullptr));
  EXPECT_EQ(0, size.cx);
}

TEST_F(DefaultSkin, ASkinsControlLackingAStateFallsBackToTheBuiltIn) {
  auto* skin = new CQzWSkynElementUserControl();
  // This control has state 0 and no other, so state 10 below can't be found in it.
  ASSERT_EQ(S_OK, skin->AddFillState(0, new CQzWSkynElementColorFill(Literal(0xFF00FF00), WSkyn_FillGeometry())));
  // The skin's control now stands in front of the built-in one for id 1234. The lookup has to go
  // state by state, or a skin that replaces a few states would lose the rest.
  ASSERT_EQ(S_OK, manager.SetSkinElement(1234, skin));
  Canvas canvas(10, 10);
  const RECT r = canvas.Rect();
  manager.PaintElementRect(nullptr, canvas.Dc(), 1234, 0, &r, FALSE, nullptr);
  EXPECT_EQ(0x00FF00u, canvas.At(5, 5)) << "the skin's own state";
  // This paints over the green of the first call, so a fallback that drew nothing would leave
  // green behind and fail.
  manager.PaintElementRect(nullptr, canvas.Dc(), 1234, 10, &r, FALSE, nullptr);
  EXPECT_EQ(Rgb(GetSysColor(COLOR_HIGHLIGHT)), canvas.At(5, 5)) << "the built-in's state 10";
}

// ---- list items ----

uint32_t Blend(COLORREF first, double weight, COLORREF second) {
  return WSkyn_BlendColours(0xFF000000u | Rgb(first), 0xFF000000u | Rgb(second), static_cast<float>(weight)) & 0xFFFFFF;
}

TEST_F(DefaultSkin, ListItemsShowTheirSixteenStates) {
  const COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT);
  const uint32_t hot = Blend(highlight, 0.15, window), hotSelected = Blend(highlight, 0.75, window);
  const uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE)), selected = Rgb(highlight);
  // A grey background lets a clear fill be told apart from one that paints white or black.
  const uint32_t background = 0x808080;
  // The select fill's colour over a grey background, state by state (clear shows the background).
  const uint32_t fills[16] = {background, background, face, face, hot, hot, hotSelected, hotSelected,
                              background, background, selected, selected, hot, hot, hotSelected, hotSelected};
  // Each of these select controls is followed by its overlay at the next id, so 1212 goes with
  // 1213.
  for (int32_t selectId : {1212, 1220, 1234}) {
    for (int32_t state = 0; state < 16; ++state) {
      Canvas canvas(30, 12);
      canvas.Clear(background);
      RECT r = canvas.Rect();
      manager.PaintElementRect(nullptr, canvas.Dc(), selectId, state, &r, FALSE, nullptr);
      EXPECT_EQ(fills[state], canvas.At(15, 6)) << selectId << " state " << state;
      // The overlay: the dotted frame inverts a one-pixel ring, the centre stays.
      manager.PaintElementRect(nullptr, canvas.Dc(), selectId + 1, state, &r, FALSE, nullptr);
      // The frame needs both bit 8 and bit 1, which are set together in 9, 11, 13 and 15. State 1
      // alone shows none.
      const bool frame = state == 9 || state == 11 || state == 13 || state == 15;
      int changed = 0;
      // The overlay is painted on top of the select fill, so the fill's colour is what an
      // untouched pixel still shows. An inverted pixel always differs from it, and every other one
      // of 30 makes 15.
      for (int x = 0; x < 30; ++x) changed += canvas.At(x, 0) != fills[state];
      EXPECT_EQ(frame ? 15 : 0, changed) << selectId + 1 << " state " << state << ": every other pixel of the top row";
      EXPECT_EQ(fills[state], canvas.At(15, 6)) << selectId + 1 << " state " << state;
      // The pixel diagonally inside the corner must keep the fill's colour, which shows that the
      // ring is no thicker than one pixel.
      EXPECT_EQ(fills[state], canvas.At(1, 1)) << selectId + 1 << " state " << state;
      // The text colour: the selected text colour in the highlighted states.
      SIZE size{};
      manager.GetControlTextExtent(selectId, state, L"Mix", &size);
      EXPECT_GT(size.cx, 0) << selectId << " state " << state;
    }
  }
  Canvas text(40, 20);
  text.Clear(0);
  RECT r = text.Rect();
  const WSKYN_TEXT_FORMAT format{DT_LEFT | DT_TOP | DT_SINGLELINE};
  // State 10 is one of the highlighted states, so the text must use the system's highlight text
  // colour. The search is for that exact colour on the black canvas.
  manager.DrawControlText(text.Dc(), 1234, 10, L"MMM", &r, &format, nullptr);
  EXPECT_GT(text.Count(Rgb(GetSysColor(COLOR_HIGHLIGHTTEXT))), 0) << "selected text";
  // The canvas is cleared to a colour other than the window text's, black if that text is white
  // and white otherwise. If they were the same, the background alone would satisfy the count.
  // State 4 has a hot fill but keeps the normal text colour.
  text.Clear(0xFFFFFF == Rgb(GetSysColor(COLOR_WINDOWTEXT)) ? 0 : 0xFFFFFF);
  manager.DrawControlText(text.Dc(), 1234, 4, L"MMM", &r, &format, nullptr);
  EXPECT_GT(text.Count(Rgb(GetSysColor(COLOR_WINDOWTEXT))), 0) << "normal text";
}

}  // namespace

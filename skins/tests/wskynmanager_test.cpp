/*
 * Takes a skin manager through start, lookup, replacement, drawing, refresh and cleanup. Most
 * tests use a subclass whose hook runs inside Init and adds elements 1251 to 1253, so these exist
 * once SetUp is done, and the tests look them up, ask for them as the wrong kind or replace them.
 * Fonts go through one list held by the manager, and its count is compared with a starting value.
 * Font scaling, text measuring and dimensions are tested without a manager; the dialog base units
 * behind the dimensions outlive a test and have to be put back.
 */
#include "skins/wskynmanager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "kernel/vocabulary/results.h"
#include "kernel/ui/qzdibgdi.h"

namespace {

// A manager that adds a colour, a font and a two-cell image set of its own.
class AppManager : public CQzWSkynManager {
 public:
  // Each step runs only if the one before it succeeded, and the first error is returned. Init
  // hands that error on to its caller, which the failing start below relies on.
  HRESULT AddAppElements(IQzWSkynManagerAdd* add) override {
    ++addCalls;
    if (fail) return E_ACCESSDENIED;
    HRESULT hr = add->AddElement(1251, L"Test.Color", new CQzWSkynElementColor({1, 2, 3, 4}));
    // Zeroed first because fonts are matched over the whole LOGFONTW: stray bytes behind the face
    // name would make this a different font.
    LOGFONTW font{};
    font.lfHeight = -12;
    lstrcpyW(font.lfFaceName, L"Tahoma");
    if (SUCCEEDED(hr)) hr = add->AddElement(1252, L"Test.Font", new CQzWSkynElementFont(font));
    QZDIB* strip = nullptr;
    if (SUCCEEDED(hr)) hr = QzDib_Create(8, 4, 24, &strip);
    if (SUCCEEDED(hr)) {
      // Pixel bytes run blue, green, red, so index 2 is red and index 1 green. The other bytes are
      // not written here, and the drawing test expects 0 in the red byte of the green cell.
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) QzDib_Pixel(strip, x, y)[x < 4 ? 2 : 1] = 200;  // red cell, green cell
      // Cells are 4 pixels wide, so the 8 pixel strip holds 8 / 4 = 2 frames.
      hr = add->AddElement(1253, L"Test.ImageSet", new CQzWSkynElementImageSet(strip, 4));
    }
    return hr;
  }
  // FALSE leaves the value alone and lets the manager find the metric itself; TRUE makes 77 the
  // answer.
  BOOL OverrideSystemMetric(int32_t id, int32_t* value) override {
    if (id != overrideId) return FALSE;
    *value = 77;
    return TRUE;
  }
  int addCalls = 0;
  bool fail = false;
  int32_t overrideId = 0;
};

WSKYN_START StartRecord() {
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  start.themed = TRUE;
  lstrcpyW(start.skinFolder, L"skins");
  return start;
}

class SkinManager : public ::testing::Test {
 protected:
  void SetUp() override {
    const WSKYN_START start = StartRecord();
    ASSERT_EQ(S_OK, manager.Init(&start));
  }
  void TearDown() override { manager.Cleanup(); }
  AppManager manager;
};

bool IsZero(WSKYN_COLORVALUE c) { return c.blue == 0 && c.green == 0 && c.red == 0 && c.alpha == 0; }

// A missing id and an element of another kind both give four zero bytes and no error, so a caller
// cannot tell them from a colour that really is all zero. 1252 is the font and 1253 the image set.
TEST_F(SkinManager, ColorLookupAnswersOnlyColourElements) {
  WSKYN_COLORVALUE c = manager.GetColorValue(1251);
  EXPECT_EQ(1, c.blue);
  EXPECT_EQ(4, c.alpha);
  for (int32_t id : {999, 0, -5, 1252, 1253, 100000}) EXPECT_TRUE(IsZero(manager.GetColorValue(id))) << id;
}

TEST_F(SkinManager, FontLookupWritesNullForOtherKinds) {
  // Starts as a non-null dummy that is never followed, so a null afterwards proves that the lookup
  // wrote it.
  CQzWSkynElementFont* out = reinterpret_cast<CQzWSkynElementFont*>(1);
  EXPECT_EQ(nullptr, manager.GetFontElement(1251, &out));
  EXPECT_EQ(nullptr, out);
  CQzWSkynElementFont* font = manager.GetFontElement(1252, &out);
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(font, out);
  EXPECT_NE(nullptr, font->Font(&manager));
}

// Every request that ends in the same LOGFONT shares one font handle; a scale
// or a single byte more makes another; nothing holding a font lets it go.
TEST_F(SkinManager, FontsAreSharedByTheirLogFontAndLetGoWhenNoOneHoldsThem) {
  CQzWSkynFontRefList& fonts = manager.FontRefs();
  auto* element = manager.GetFontElement(1252, nullptr);
  ASSERT_NE(nullptr, element);
  WSKYN_FONT_DEF explicitDef{};
  explicitDef.kind = WSKYN_FONTDEF_EXPLICIT;
  explicitDef.font = element->LogFont();
  const WSKYN_TEXT_COLORS colours = WSkyn_TextColors(WSKYN_COLOR_PAIR{});
  auto* derived = new CQzWSkynElementGDIText(colours, WSkyn_DerivedFontDef(1252));
  auto* spelled = new CQzWSkynElementGDIText(colours, explicitDef);
  auto* larger = new CQzWSkynElementGDIText(colours, explicitDef);
  // These two replace the colour and the image set; a replacement need not be of the same kind.
  // The manager owns them from here on, while larger is never handed over and so is deleted by the
  // test.
  ASSERT_EQ(S_OK, manager.SetSkinElement(1251, derived));
  ASSERT_EQ(S_OK, manager.SetSkinElement(1253, spelled));
  // Taken before any of these fonts is asked for, so the checks below do not depend on what the
  // list already holds.
  const int before = fonts.Count();
  const HFONT shared = element->Font(&manager);
  ASSERT_NE(nullptr, shared);
  EXPECT_EQ(shared, derived->GetFont(&manager, nullptr));
  EXPECT_EQ(shared, spelled->GetFont(&manager, nullptr));
  manager.Refresh(WSKYN_REFRESH_SYSCOLORS, FALSE);  // not a font change: the same fonts stay
  EXPECT_EQ(shared, derived->GetFont(&manager, nullptr));
  EXPECT_EQ(before + 1, fonts.Count());
  // Despite its name the factor is one and a half: -12 becomes -18.
  const double half = 1.5;
  const HFONT scaled = larger->GetFont(&manager, &half);
  EXPECT_NE(shared, scaled);
  EXPECT_EQ(before + 2, fonts.Count());
  LOGFONTW tall = element->LogFont();
  tall.lfHeight = -18;  // -12 at 1.5
  // New fonts go to the end of the list: the shared one is at index before, this one behind it.
  EXPECT_EQ(before + 1, fonts.Find(tall));
  // A face-name byte after its terminator makes another font.
  LOGFONTW tail = element->LogFont();
  // GDI stops at the terminator after Tahoma and sees the same face, but the list compares the
  // whole array, so this is a third entry.
  tail.lfFaceName[LF_FACESIZE - 1] = L'x';
  CQzPtr<CQzWSkynFontResource> out(nullptr);
  EXPECT_EQ(QZSKYN_E_NOELEMENT, fonts.FindExisting(tail, &out));
  EXPECT_FALSE(out);
  ASSERT_EQ(S_OK, fonts.FindOrCreate(tail, &out));
  EXPECT_NE(shared, out->Font());
  EXPECT_EQ(before + 3, fonts.Count());
  // Lets go of the test's own hold; otherwise the purge would have to keep the font.
  out = nullptr;
  // The larger text's font and the tail's are held by no element: a purge drops them.
  delete larger;
  fonts.Purge();
  EXPECT_EQ(before + 1, fonts.Count());
  EXPECT_EQ(S_OK, fonts.FindExisting(element->LogFont(), &out));
  EXPECT_EQ(shared, out->Font());
  out = nullptr;
  // A font refresh lets every element's font go; the next request makes a new one.
  manager.Refresh(WSKYN_REFRESH_FONTS, FALSE);
  EXPECT_EQ(-1, fonts.Find(element->LogFont()));
  EXPECT_NE(nullptr, derived->GetFont(&manager, nullptr));
  EXPECT_LE(0, fonts.Find(element->LogFont()));
}

// Halves round upwards, not away from zero: 10.5 becomes 11 but -10.5 becomes -10. A result of 0
// is replaced by 1 for a positive height and by -1 otherwise, because GDI reads height 0 as a
// request for its default size. So 1 at 0.1 stays 1, and 0 at 1.0 becomes -1.
TEST(SkinFonts, HeightsScaleRoundedAndNeverReachZero) {
  const struct {
    LONG height;
    double scale;
    LONG scaled;
  } cases[] = {{0, 1.0, -1},   {10, 1.0, 10},  {-12, 1.5, -18}, {7, 1.5, 11},   {-7, 1.5, -10},
               {-3, 0.5, -1},  {-5, 0.5, -2},  {1, 0.1, 1},     {-1, 0.1, -1},  {-11, 1.0, -11}};
  for (const auto& c : cases)
    EXPECT_EQ(c.scaled, WSkyn_ScaleFontHeight(c.height, c.scale)) << c.height << " x " << c.scale;
}

// The rightmost column of ink of the text drawn at x 0 in black on white; -1 for none.
int RightmostInk(HFONT font, const wchar_t* text) {
  constexpr int kWidth = 300, kHeight = 60;
  BITMAPINFO info{};
  // The negative height stores the rows top-down, and 32 bits a pixel leave no padding, so pixel
  // (x, y) is at y * kWidth + x.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, section);
  HGDIOBJ oldFont = SelectObject(dc, font);
  // White paper first, then transparent text, so whatever is no longer white is ink.
  memset(bits, 0xFF, kWidth * kHeight * 4);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, 0, 0, text, lstrlenW(text));
  // GDI may still hold the drawing back; the bits must not be read before this.
  GdiFlush();
  int rightmost = -1;
  const auto* px = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if ((px[y * kWidth + x] & 0xFFFFFF) != 0xFFFFFF && x > rightmost) rightmost = x;
  // The old objects go back first: a bitmap cannot be deleted while a DC holds it, and the font
  // belongs to the caller.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(section);
  DeleteDC(dc);
  return rightmost;
}

// An italic last character's ink reaches past its advance: the measure and the
// layout rectangle take it in, a plain measure does not.
TEST(SkinFonts, ItalicOverhangIsMeasured) {
  LOGFONTW logFont{};
  logFont.lfHeight = -40;
  logFont.lfItalic = TRUE;
  lstrcpyW(logFont.lfFaceName, L"Tahoma");
  CQzPtr<CQzWSkynFontResource> font(new CQzWSkynFontResource());
  ASSERT_EQ(S_OK, font->Create(logFont));
  const wchar_t* text = L"Aff";
  const int ink = RightmostInk(font->Font(), text);
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font->Font());
  SIZE plain{};
  GetTextExtentPoint32W(screen, text, 3, &plain);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  std::printf("[ NOTE     ] ink to column %d, plain extent %ld\n", ink, plain.cx);
  // An extent of 50 covers columns 0 to 49, so ink in column 50 is already outside. That is why
  // equality counts as overhang here, while the measures below must be greater than the ink
  // column.
  ASSERT_GE(ink, plain.cx) << "the font's last character has no overhang to measure";
  EXPECT_GT(WSkyn_FontTextExtent(font->Font(), text, 3).cx, ink);
  RECT r{0, 0, 1000, 100};
  WSkyn_FontCalcTextRect(font->Font(), text, 3, DT_SINGLELINE, &r);
  EXPECT_GT(r.right, ink);
}

TEST_F(SkinManager, SkinElementTakesThePlaceOfTheBuiltIn) {
  EXPECT_EQ(S_OK, manager.SetSkinElement(1251, new CQzWSkynElementColor({9, 9, 9, 9})));
  EXPECT_EQ(9, manager.GetColorValue(1251).red);
  // The name belongs to the id and survives the replacement.
  EXPECT_EQ(1251, manager.FindElementId(L"Test.Color"));
  EXPECT_EQ(-1, manager.FindElementId(L"test.color"));  // names compare with case
  // A skin can replace an element but not add one: an id the manager does not know is refused.
  EXPECT_EQ(QZ_E_NOTFOUND, manager.SetSkinElement(999, new CQzWSkynElementColor({})));
}

TEST_F(SkinManager, ThemeRecordAndHalftoneBrushLiveWithTheManager) {
  // Asking twice gives the same record, and the test frees neither it nor the brush, since both
  // belong to the manager.
  tXPTHEME* theme = manager.GetThemeData();
  EXPECT_EQ(theme, manager.GetThemeData());
  HGDIOBJ brush = manager.GetGdiObject(0);
  ASSERT_NE(nullptr, brush);
  EXPECT_EQ(nullptr, manager.GetGdiObject(1));
  // The pattern fill paints the two colours as a one-pixel checkerboard.
  QZDIB* dib = nullptr;
  ASSERT_EQ(S_OK, QzDib_Create(4, 4, 32, &dib));
  CQzWSkynElementPatternFill fill(RGB(255, 255, 255), RGB(0, 0, 0));
  RECT r{0, 0, 4, 4};
  CQzWSkynPaintContext context{&manager, nullptr, QzDib_BeginGdi(dib), dib};
  EXPECT_EQ(S_OK, fill.Paint(context, &r));
  QzDib_EndGdi(dib);
  // One step across changes the colour, one step diagonally brings it back.
  EXPECT_NE(QzDib_Pixel(dib, 0, 0)[0], QzDib_Pixel(dib, 1, 0)[0]);
  EXPECT_EQ(QzDib_Pixel(dib, 0, 0)[0], QzDib_Pixel(dib, 1, 1)[0]);
  QzDib_Destroy(dib);
}

TEST_F(SkinManager, DrawImageSetFrameDrawsTheChosenCell) {
  // The cast checks nothing; it holds because the hook added 1253 as an image set.
  auto* set = static_cast<CQzWSkynElementImageSet*>(manager.FindElement(1253));
  ASSERT_NE(nullptr, set);
  EXPECT_EQ(2, set->FrameCount());
  QZDIB* target = nullptr;
  ASSERT_EQ(S_OK, QzDib_Create(4, 4, 32, &target));
  HDC dc = QzDib_BeginGdi(target);
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(S_OK, manager.DrawImageSetFrame(dc, set, 1, &r, nullptr));
  // The DC is still open, so pending drawing has to be flushed before the pixels are read.
  GdiFlush();
  EXPECT_EQ(200, QzDib_Pixel(target, 2, 2)[1]);
  EXPECT_EQ(0, QzDib_Pixel(target, 2, 2)[2]);
  EXPECT_EQ(S_OK, manager.DrawImageSetFrame(dc, set, 0, &r, nullptr));
  GdiFlush();
  EXPECT_EQ(200, QzDib_Pixel(target, 2, 2)[2]);
  // Frames count from 0, so 2 is the first index past the end.
  EXPECT_EQ(E_INVALIDARG, manager.DrawImageSetFrame(dc, set, 2, &r, nullptr));
  QzDib_EndGdi(target);
  QzDib_Destroy(target);
}

TEST_F(SkinManager, SystemMetricsComeFromTheSystemUnlessOverridden) {
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), manager.GetMetric(1179));
  EXPECT_EQ(static_cast<int32_t>(LOWORD(GetDialogBaseUnits())), manager.GetMetric(1048));
  EXPECT_EQ(1, manager.GetMetric(1054));
  EXPECT_EQ(0, manager.GetMetric(1251));  // not a metric
  // Set after the same metric has been read once, so the override must be asked again on each
  // request and the earlier answer not kept.
  manager.overrideId = 1179;
  EXPECT_EQ(77, manager.GetMetric(1179));
}

TEST(SkinManagerStart, BaseStartsWithBuiltInsOnlyAndFailedHookUnwinds) {
  CQzWSkynManager plain;
  const WSKYN_START start = StartRecord();
  ASSERT_EQ(S_OK, plain.Init(&start));
  EXPECT_EQ(1131, plain.FindElementId(L"Dezu.ToolBar.Button.Control"));
  EXPECT_EQ(WSKYN_KIND_METRIC, plain.FindElement(1138)->Kind());
  plain.Cleanup();

  AppManager failing;
  failing.fail = true;
  // The hook's own error comes back, and the built-in elements and the brush are gone again, so a
  // failed Init needs no Cleanup.
  EXPECT_EQ(E_ACCESSDENIED, failing.Init(&start));
  EXPECT_EQ(1, failing.addCalls);
  EXPECT_FALSE(failing.IsStarted());
  EXPECT_EQ(0, failing.ElementRowCount());
  EXPECT_EQ(nullptr, failing.GetGdiObject(0));
}

// The word is the value doubled with the unit in the lowest bit: 5 in unit 1 is 5 * 2 + 1 = 11,
// and -3 is -6 + 1 = -5. A unit other than 0 or 1 gives the word 0.
TEST(SkinValues, DimensionWordsAndPixels) {
  struct Case {
    int32_t value;
    uint32_t unit;
    int32_t word;
  } cases[] = {{5, 0, 10}, {5, 1, 11}, {-3, 1, -5}, {5, 2, 0}, {-3, 0, -6}};
  for (const Case& c : cases) EXPECT_EQ(c.word, CQzWSkynDimension(c.value, c.unit).Word()) << c.value << "/" << c.unit;
  EXPECT_EQ(-3, CQzWSkynDimension(-3, 1).Value());
  // Sizes that are not positive fall back to 8 by 16, as the sums below show.
  WSkyn_SetDialogBaseUnits(0, -1);
  EXPECT_EQ(10, CQzWSkynDimension(5, 1).PixelsAcross());  // 5 * 8 / 4
  EXPECT_EQ(10, CQzWSkynDimension(5, 1).PixelsDown());    // 5 * 16 / 8
  WSkyn_SetDialogBaseUnits(6, 13);
  EXPECT_EQ(8, CQzWSkynDimension(5, 1).PixelsAcross());   // MulDiv rounds 7.5 up
  // Unit 0 is plain pixels, so the base units do not touch it.
  EXPECT_EQ(5, CQzWSkynDimension(5, 0).PixelsDown());
  // Puts 8 by 16 back, because the setting is shared and later tests would otherwise measure with
  // 6 by 13.
  WSkyn_SetDialogBaseUnits(8, 16);
  RECT r{1, 2, 3, 4};
  EXPECT_EQ(&r, WSkyn_EmptyRect(&r));
  EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
}

}  // namespace

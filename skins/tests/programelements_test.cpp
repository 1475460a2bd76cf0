// The program's own elements: registered by the application's manager right
// after the built-in skin, each painting the colour its window painted before
// (the toolkit look's colour of the moment, never a stale one), and painted
// for a window only by a started manager that has them.
#include <gtest/gtest.h>

#include "skins/frameworkskinmanager.h"
#include "skins/programelements.h"
#include "skins/tests/canvas.h"
#include "skins/tests/teststart.h"
#include "skins/wskynlook.h"
#include "ui/tests/fakeskinlook.h"

namespace {

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The application's manager, as the look reads it, for the test's time.
class ProgramElements : public ::testing::Test {
 protected:
  void SetUp() override {
    const WSKYN_START start = TestStartRecord();
    ASSERT_EQ(S_OK, manager.Init(&start));
    previous_ = WSkyn_SkinLook()->Manager();
    WSkyn_SkinLook()->SetManager(&manager);
  }
  void TearDown() override {
    WSkyn_SkinLook()->SetManager(previous_);
    manager.Cleanup();
  }
  CQzWSkynManagerFramework manager;

 private:
  CQzWSkynManager* previous_ = nullptr;
};

TEST_F(ProgramElements, FollowTheBuiltInSkinWithTheirNamesAsFills) {
  int32_t first = 0, last = 0;
  manager.GetIdRange(&first, &last);
  EXPECT_EQ(1000, first);
  EXPECT_EQ(WSKYN_PROGRAM_LAST_ID, last);
  EXPECT_EQ(1250, manager.FindElementId(L"Dezu.TrimVideo.Grip.Control", WSKYN_KIND_CONTROL)) << "the built-ins keep their ids";
  for (int32_t id = WSKYN_PROGRAM_FIRST_ID; id <= WSKYN_PROGRAM_LAST_ID; ++id) {
    const wchar_t* name = WSkyn_ProgramElementName(id);
    ASSERT_NE(nullptr, name) << id;
    const int32_t kind = id <= WSKYN_PROGRAM_LAST_FILL_ID       ? WSKYN_KIND_FILL
                         : id <= WSKYN_PROGRAM_LAST_IMAGE_ID    ? WSKYN_KIND_IMAGE
                         : id <= WSKYN_PROGRAM_LAST_TEXT_ID     ? WSKYN_KIND_TEXT
                         : id <= WSKYN_PROGRAM_LAST_IMAGESET_ID ? WSKYN_KIND_IMAGESET
                                                                : WSKYN_KIND_ANIMATION;
    EXPECT_EQ(id, manager.FindElementId(name, kind)) << id;
  }
  EXPECT_EQ(WSKYN_ID_MIXERSTRIP_BACKGROUND, manager.FindElementId(L"Tavro.MixerStrip.Background.Fill", WSKYN_KIND_FILL));
  EXPECT_EQ(nullptr, WSkyn_ProgramElementName(WSKYN_PROGRAM_FIRST_ID - 1));
  EXPECT_EQ(nullptr, WSkyn_ProgramElementName(WSKYN_PROGRAM_LAST_ID + 1));
}

TEST_F(ProgramElements, PaintTheLooksColourOfTheMomentWithoutARefresh) {
  struct Case {
    int32_t id;
    int index;
  } cases[] = {
      {WSKYN_ID_TRACKLIST_BACKGROUND, QZSKINCOLOR_SHADOW},
      {WSKYN_ID_TRACKHEADER_BODY, QZSKINCOLOR_FACE},
      {WSKYN_ID_BUSHEADER_BODY, QZSKINCOLOR_FACE},
      {WSKYN_ID_MIXERSTRIP_BACKGROUND, QZSKINCOLOR_FACE},
  };
  FakeSkinLook look;
  const CQzScopedSkinLook installed(&look);
  for (const Case& c : cases) {
    Canvas canvas(8, 8);
    const RECT all = canvas.Rect();
    // Unskinned, then skinned: the same element follows the look at once.
    ASSERT_TRUE(WSkyn_PaintProgramFill(nullptr, canvas.Dc(), c.id, all)) << c.id;
    EXPECT_EQ(Rgb(GetSysColor(c.index)), canvas.At(4, 4)) << c.id;
    look.SkinAll();
    ASSERT_TRUE(WSkyn_PaintProgramFill(nullptr, canvas.Dc(), c.id, all)) << c.id;
    EXPECT_TRUE(canvas.AllOf(Rgb(FakeSkinLook::ColourOf(c.index)))) << c.id;
    look.switches[QZSKIN_ON] = FALSE;
  }
  // A selected header: a quarter of the way from the look's face to the system's highlight.
  auto quarterTowards = [](COLORREF from, COLORREF to) {
    auto channel = [](int a, int b) {
      const int m = (b - a) * 64 + 128;
      return a + ((m + (m >> 8)) >> 8);
    };
    return static_cast<uint32_t>((channel(GetRValue(from), GetRValue(to)) << 16) |
                                 (channel(GetGValue(from), GetGValue(to)) << 8) | channel(GetBValue(from), GetBValue(to)));
  };
  look.SkinAll();
  for (int32_t id : {WSKYN_ID_TRACKHEADER_SELECTED_BODY, WSKYN_ID_BUSHEADER_SELECTED_BODY}) {
    Canvas canvas(8, 8);
    ASSERT_TRUE(WSkyn_PaintProgramFill(nullptr, canvas.Dc(), id, canvas.Rect())) << id;
    EXPECT_TRUE(canvas.AllOf(quarterTowards(FakeSkinLook::ColourOf(QZSKINCOLOR_FACE), GetSysColor(COLOR_HIGHLIGHT))))
        << id << ": " << std::hex << canvas.At(0, 0);
  }
  // The docking tabs keep their own colours, whatever the look.
  struct Own {
    int32_t id;
    uint32_t rgb;
  } own[] = {{WSKYN_ID_DOCKTABS_BACKGROUND, 0x404040}, {WSKYN_ID_DOCKTABS_TAB, 0x5A5A5A},
             {WSKYN_ID_DOCKTABS_ACTIVE_TAB, 0x808080}, {WSKYN_ID_DOCKTABS_FLASHING_TAB, 0xD09030}};
  for (const Own& o : own) {
    Canvas canvas(8, 8);
    ASSERT_TRUE(WSkyn_PaintProgramFill(nullptr, canvas.Dc(), o.id, canvas.Rect())) << o.id;
    EXPECT_TRUE(canvas.AllOf(o.rgb)) << o.id;
  }
  // The preview keeps the system's face (the skin's button-face element), whatever the look.
  look.SkinAll();
  Canvas canvas(8, 8);
  ASSERT_TRUE(WSkyn_PaintProgramFill(nullptr, canvas.Dc(), WSKYN_ID_PREVIEW_BACKGROUND, canvas.Rect()));
  EXPECT_TRUE(canvas.AllOf(Rgb(GetSysColor(COLOR_BTNFACE))));
}

TEST_F(ProgramElements, AreOnlyPaintedByAStartedManagerThatHasThem) {
  Canvas canvas(8, 8);
  WSkyn_SkinLook()->SetManager(nullptr);
  EXPECT_FALSE(WSkyn_PaintProgramFill(nullptr, canvas.Dc(), WSKYN_ID_TRACKHEADER_BODY, canvas.Rect()));
  // A manager without the program's elements would paint its black neutral rectangle: it is not asked.
  CQzWSkynManager plain;
  const WSKYN_START start = TestStartRecord();
  ASSERT_EQ(S_OK, plain.Init(&start));
  WSkyn_SkinLook()->SetManager(&plain);
  EXPECT_FALSE(WSkyn_PaintProgramFill(nullptr, canvas.Dc(), WSKYN_ID_TRACKHEADER_BODY, canvas.Rect()));
  plain.Cleanup();
  EXPECT_TRUE(canvas.AllOf(kWhite)) << "nothing was painted";
  WSkyn_SkinLook()->SetManager(&manager);
  EXPECT_FALSE(WSkyn_PaintProgramFill(nullptr, nullptr, WSKYN_ID_TRACKHEADER_BODY, canvas.Rect())) << "no DC";
  EXPECT_FALSE(WSkyn_PaintProgramFill(nullptr, canvas.Dc(), 1058, canvas.Rect())) << "a control is not a fill";
  EXPECT_FALSE(WSkyn_PaintProgramFill(nullptr, canvas.Dc(), WSKYN_ID_TRACKVIEW_LOGO, canvas.Rect())) << "an image";
  // The built-in picture is empty: the window draws its own.
  EXPECT_FALSE(WSkyn_PaintProgramImage(canvas.Dc(), WSKYN_ID_TRACKVIEW_LOGO, canvas.Rect(), 0x5));
  EXPECT_FALSE(WSkyn_PaintProgramImage(canvas.Dc(), WSKYN_ID_TRACKHEADER_BODY, canvas.Rect(), 0x5)) << "a fill";
  EXPECT_TRUE(canvas.AllOf(kWhite));
}

// Strips standing in for the empty timeline's picture while no skin gives
// the picture: a skin's logo image set shows its first item, a logo
// animation its frame of the moment in its stead; each placed like the
// picture (centred in the rectangle at its item size).
TEST_F(ProgramElements, TheLogosAnimationOrImageSetStandsInForItsPicture) {
  auto strip = [](int cells) {
    QZDIB* dib = nullptr;
    EXPECT_EQ(S_OK, QzDib_Create(4 * cells, 3, 24, &dib));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4 * cells; ++x) QzDib_Pixel(dib, x, y)[x < 4 ? 2 : 1] = 200;  // red, then green cells
    return dib;
  };
  ASSERT_EQ(S_OK, manager.SetSkinElement(WSKYN_ID_TRACKVIEW_LOGO_IMAGESET, new CQzWSkynElementImageSet(strip(2), 4)));
  Canvas canvas(10, 9);
  ASSERT_TRUE(WSkyn_PaintProgramImage(canvas.Dc(), WSKYN_ID_TRACKVIEW_LOGO, canvas.Rect(), 0x5));
  EXPECT_EQ(12, canvas.Count(0xC80000)) << "the first item, 4 x 3";
  EXPECT_EQ(0xC80000u, canvas.At(3, 3));
  EXPECT_EQ(0xC80000u, canvas.At(6, 5));
  EXPECT_EQ(kWhite, canvas.At(2, 3));
  EXPECT_EQ(kWhite, canvas.At(3, 6));

  // An animation of one green frame after the red one, at one frame a second: whichever frame, whole.
  canvas.Clear(kWhite);
  ASSERT_EQ(S_OK, manager.SetSkinElement(WSKYN_ID_TRACKVIEW_LOGO_ANIMATION,
                                         new CQzWSkynElementImageSetAnimation(strip(2), 4, 1.0, 0, 0)));
  ASSERT_TRUE(WSkyn_PaintProgramImage(canvas.Dc(), WSKYN_ID_TRACKVIEW_LOGO, canvas.Rect(), 0x5));
  EXPECT_EQ(12, canvas.Count(0xC80000) + canvas.Count(0x00C800));
  EXPECT_TRUE(canvas.Count(0xC80000) == 0 || canvas.Count(0x00C800) == 0) << "one frame";

  // Set back to the built-ins, the window draws its own again.
  manager.SetSkinElement(WSKYN_ID_TRACKVIEW_LOGO_IMAGESET, nullptr);
  manager.SetSkinElement(WSKYN_ID_TRACKVIEW_LOGO_ANIMATION, nullptr);
  canvas.Clear(kWhite);
  EXPECT_FALSE(WSkyn_PaintProgramImage(canvas.Dc(), WSKYN_ID_TRACKVIEW_LOGO, canvas.Rect(), 0x5));
  EXPECT_TRUE(canvas.AllOf(kWhite));
}

}  // namespace

// The skin engine's look behind the toolkit's restyling: a real window with
// standard controls, restyled and painted while the look is installed, must
// show the colours of the skin's colour elements.
#include "skins/wskynlook.h"

#include <gtest/gtest.h>

#include "skins/wskynmanager.h"
#include "ui/skinrestyle.h"
#include "ui/tests/uitestwindows.h"

namespace {

// The four colours differ from one another, and within each the three channels differ too, so a
// wrong index or a swap of red and blue cannot pass unnoticed.
constexpr COLORREF kSkinFace = RGB(0x30, 0x34, 0x3A);
constexpr COLORREF kSkinWindow = RGB(0x20, 0x22, 0x26);
constexpr COLORREF kSkinShadow = RGB(0xC0, 0x60, 0x10);
constexpr COLORREF kSkinText = RGB(0xE0, 0xE4, 0xE8);

// The record takes blue first, the reverse of the RGB macro's arguments: kSkinShadow becomes
// {0x10, 0x60, 0xC0, 0xFF}. The last byte makes the colour opaque.
WSKYN_COLORVALUE ValueOf(COLORREF c) {
  return WSKYN_COLORVALUE{GetBValue(c), GetGValue(c), GetRValue(c), 0xFF};
}

// Member order matters: installed_ points at look_, so it is declared after it and destroyed
// before it. The look is therefore in place before SetUp gives it a manager.
class SkinLook : public ::testing::Test {
 protected:
  void SetUp() override {
    WSKYN_START start{};
    start.instance = GetModuleHandleW(nullptr);
    ASSERT_EQ(S_OK, manager_.Init(&start));
    // An element id is the look's first colour id plus the colour index. QZSKINCOLOR_HIGHLIGHT is
    // left out so that a test can see the fallback to the system. Naming std::pair on the first
    // entry gives the list its element type.
    for (auto [index, colour] : {std::pair{QZSKINCOLOR_FACE, kSkinFace}, {QZSKINCOLOR_WINDOW, kSkinWindow},
                                 {QZSKINCOLOR_SHADOW, kSkinShadow}, {QZSKINCOLOR_WINDOWTEXT, kSkinText}})
      ASSERT_EQ(S_OK, manager_.SetSkinElement(CQzWSkynLook::kFirstColourId + index,
                                              new CQzWSkynElementColor(ValueOf(colour))));
    look_.SetManager(&manager_);
    parent_ = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE, 10, 10, 120, 40, parent_,
                            nullptr, nullptr, nullptr);
    list_ = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 60, 120, 80, parent_,
                            nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent_ && edit_ && list_);
  }
  void TearDown() override {
    // Destroying the parent takes the edit and the list with it. The windows go first, while the
    // look still has its manager, and the look lets go of the manager before that is cleaned up.
    // This also runs when SetUp fails, hence the null handles at the start.
    DestroyWindow(parent_);
    look_.SetManager(nullptr);
    manager_.Cleanup();
  }
  void SkinDialogs(BOOL on) {
    look_.SetSwitch(QZSKIN_ON, on);
    look_.SetSwitch(QZSKIN_DIALOGS, on);
  }

  CQzWSkynManager manager_;
  CQzWSkynLook look_;
  CQzScopedSkinLook installed_{&look_};
  HWND parent_ = nullptr, edit_ = nullptr, list_ = nullptr;
};

// A colour the loaded skin sets shows whether or not the skinning switch is
// on (nothing else would show a skin's colours); the others are the system's.
TEST_F(SkinLook, TheColoursTheSkinSetsShowAndTheOthersAreTheSystems) {
  struct Case {
    int index;
    COLORREF skinned;
  };
  // The system colours are asked for with the same index, so the two numberings must agree. Index
  // 99 lies outside the system's range, where GetSysColor returns 0.
  const Case cases[] = {{QZSKINCOLOR_FACE, kSkinFace},
                        {QZSKINCOLOR_WINDOW, kSkinWindow},
                        {QZSKINCOLOR_SHADOW, kSkinShadow},
                        {QZSKINCOLOR_HIGHLIGHT, GetSysColor(QZSKINCOLOR_HIGHLIGHT)},  // the skin sets none
                        {99, GetSysColor(99)}};
  for (const Case& c : cases) {
    SkinDialogs(FALSE);
    EXPECT_EQ(c.skinned, Skin_GetColor(c.index)) << "index " << c.index;
    SkinDialogs(TRUE);
    EXPECT_EQ(c.skinned, Skin_GetColor(c.index)) << "index " << c.index;
    LOGBRUSH brush{};
    // Index 99 may have no brush to describe, so a failed GetObjectW is accepted for it alone.
    ASSERT_TRUE(GetObjectW(Skin_GetBrush(c.index), sizeof(brush), &brush) || c.index == 99);
    if (c.index != 99) {
      EXPECT_EQ(c.skinned, brush.lbColor) << "index " << c.index;
    }
  }
}

TEST_F(SkinLook, RestyledControlsPaintWithTheSkinsColours) {
  SkinDialogs(TRUE);
  ASSERT_NE(0, Skin_ApplyToChildWindows(parent_));
  // This point lies outside both children, which end at x 130, so it shows the parent's own
  // background.
  EXPECT_EQ(kSkinFace, ErasedColourAt(parent_, 200, 150));
  EXPECT_EQ(kSkinFace, ErasedColourAt(edit_, 3, 3));
  EXPECT_EQ(static_cast<LRESULT>(kSkinWindow), SendMessageW(list_, LVM_GETBKCOLOR, 0, 0));
  EXPECT_EQ(static_cast<LRESULT>(kSkinText), SendMessageW(list_, LVM_GETTEXTCOLOR, 0, 0));

  // The edit's border is the skin's frame in its shadow colour.
  EXPECT_EQ(0, SendMessageW(edit_, WM_NCPAINT, 1, 0));
  // A window DC starts at the window's corner, so (0, 0) is on the border; a client DC would start
  // inside it. Column 60 is the middle of the 120 wide top edge.
  HDC dc = GetWindowDC(edit_);
  EXPECT_EQ(kSkinShadow, GetPixel(dc, 0, 0));
  EXPECT_EQ(kSkinShadow, GetPixel(dc, 60, 0));
  ReleaseDC(edit_, dc);
}

// The windows are restyled once, before the change. The new colour must appear without a second
// call, so nothing may keep the old one from the first paint.
TEST_F(SkinLook, ASkinChangeReachesTheNextPaint) {
  SkinDialogs(TRUE);
  Skin_ApplyToChildWindows(parent_);
  ASSERT_EQ(kSkinFace, ErasedColourAt(parent_, 5, 5));
  constexpr COLORREF kNewFace = RGB(0x50, 0x10, 0x70);
  ASSERT_EQ(S_OK, manager_.SetSkinElement(CQzWSkynLook::kFirstColourId + QZSKINCOLOR_FACE,
                                          new CQzWSkynElementColor(ValueOf(kNewFace))));
  EXPECT_EQ(kNewFace, ErasedColourAt(parent_, 5, 5));
  // Back to the built-in skin: the system's face.
  ASSERT_EQ(S_OK, manager_.SetSkinElement(CQzWSkynLook::kFirstColourId + QZSKINCOLOR_FACE, nullptr));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), Skin_GetColor(QZSKINCOLOR_FACE));
}

// Without the switch there is no font. With it the caller receives a font of its own and has to
// delete it.
TEST_F(SkinLook, TooltipFontOnlyWhenTheThemeOffersOne) {
  EXPECT_EQ(nullptr, look_.CreateTooltipFont());
  look_.SetSwitch(QZSKIN_TOOLTIPFONTS, TRUE);
  HFONT font = look_.CreateTooltipFont();
  EXPECT_NE(nullptr, font);
  DeleteObject(font);
}

}  // namespace

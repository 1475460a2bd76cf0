// Menu item images: the frame's popups get the toolbar buttons' images for
// their commands while they are open and lose them when they close; the
// images are measured and drawn (greyed for disabled items) by the owner-draw
// messages the menu sends to the frame and to tool windows.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

#include "kernel/ui/qzmenumanager.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/menuimages.h"
#include "shell/tests/framefixture.h"
#include "ui/toolbars/commandbuttons.h"

namespace {

constexpr int kImageSize = 16;
constexpr int kImageCount = 256;
// The two colours differ from each other and from the white that DrawnCentre paints first, so one
// pixel tells the Open image, another image and no image apart.
constexpr COLORREF kOpenColour = RGB(0, 200, 0);
constexpr COLORREF kOtherColour = RGB(220, 0, 0);
constexpr UINT kMenuImagesFileOpen = CMD_FILE_OPEN, kFileNew = CMD_FILE_NEW, kFileSave = CMD_FILE_SAVE, kFileClose = CMD_FILE_CLOSE, kFileExit = CMD_FILE_EXIT;

// Every image a red square, the Open command's image green.
HIMAGELIST MakeImages() {
  HIMAGELIST list = ImageList_Create(kImageSize, kImageSize, ILC_COLOR32, kImageCount, 0);
  if (!list) return nullptr;
  // All images lie side by side in one bitmap 4096 pixels wide. The negative height puts the top
  // row first in memory, so row y begins at y times the width.
  BITMAPINFO info{{sizeof(BITMAPINFOHEADER), kImageSize * kImageCount, -kImageSize, 1, 32, BI_RGB}};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP strip = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  auto* pixels = static_cast<uint32_t*>(bits);
  const int open = Command_GetImageIndex(static_cast<int>(kMenuImagesFileOpen));
  for (int y = 0; y < kImageSize; ++y) {
    for (int x = 0; x < kImageSize * kImageCount; ++x) {
      // Dividing x by the image size gives the image's number: image 3 covers columns 48 to 63.
      const COLORREF c = x / kImageSize == open ? kOpenColour : kOtherColour;
      // A COLORREF keeps red in its lowest byte, a 32-bit DIB pixel keeps blue there, so the
      // channels are put in place one by one: the green becomes 0xFF00C800. The top byte makes the
      // pixel opaque.
      pixels[y * kImageSize * kImageCount + x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  }
  // The list cuts the strip into images by its own image width and copies them, so the bitmap can
  // be deleted right after. No mask is given, as the list was created without one.
  ImageList_Add(list, strip, nullptr);
  DeleteObject(strip);
  return list;
}

HMENU FileMenu(HWND frame) { return GetSubMenu(GetMenu(frame), 0); }

bool HasImageMark(HMENU popup, UINT command) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_BITMAP;
  // The mark is the callback bitmap, which makes the menu ask its owner to measure and draw the
  // image. An item that is not found counts as unmarked.
  return GetMenuItemInfoW(popup, command, FALSE, &info) && info.hbmpItem == HBMMENU_CALLBACK;
}

class MenuImagesTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    images = MakeImages();
    ASSERT_NE(images, nullptr);
    // Shows that the strip was really cut into all 256 images and not added as fewer.
    ASSERT_EQ(ImageList_GetImageCount(images), kImageCount);
    Frame_SetMenuImageList(images);
  }
  void TearDown() override {
    // The frame goes first and the list is then taken out of use before it is destroyed, so
    // nothing is left holding a dead handle. The test owns the list.
    FrameTest::TearDown();
    Frame_SetMenuImageList(nullptr);
    ImageList_Destroy(images);
  }
  // The item's image drawn into a memory bitmap: the colour at its centre.
  COLORREF DrawnCentre(HWND owner, HMENU popup, UINT command, UINT state) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // For a menu, hwndItem carries the menu's handle. In a 20 pixel square a 16 pixel image covers
    // the point (10, 10) whether it starts at the corner or is centred.
    DRAWITEMSTRUCT draw{ODT_MENU, 0, command, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(popup), dc, RECT{0, 0, 20, 20}, 0};
    const LRESULT handled = SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    // CLR_INVALID stands for a message nobody handled, which keeps that apart from a handled one
    // that left the background white.
    const COLORREF c = handled ? GetPixel(dc, 10, 10) : CLR_INVALID;
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return c;
  }

  HIMAGELIST images = nullptr;
};

TEST_F(MenuImagesTest, AnOpeningPopupShowsItsCommandsImagesUntilItCloses) {
  HMENU file = FileMenu(frame);
  ASSERT_NE(file, nullptr);
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
  struct Case {
    UINT command;
    bool image;
  };
  const Case cases[] = {{kFileNew, true}, {kMenuImagesFileOpen, true}, {kFileSave, true}, {kFileClose, false}, {kFileExit, false}};
  for (const Case& c : cases) EXPECT_EQ(HasImageMark(file, c.command), c.image) << c.command;
  // The text stays the item's own, with the key map's shortcut after it.
  wchar_t text[64] = {};
  GetMenuStringW(file, kMenuImagesFileOpen, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"&Open...\bCtrl+O");
  // Opening again marks nothing twice; closing takes every mark away.
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
  // Two openings are followed by a single closing, so marks must not be counted per opening.
  SendMessageW(frame, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  for (const Case& c : cases) EXPECT_FALSE(HasImageMark(file, c.command)) << c.command;
  // The window menu gets no images.
  HMENU system = GetSystemMenu(frame, FALSE);
  // The high word of lParam says that this is the window menu, which is what sets it apart from
  // the frame's own popups.
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
  EXPECT_FALSE(HasImageMark(system, SC_CLOSE));
  // Resets the window menu to the system's default, dropping the copy that the earlier call made
  // for the frame.
  GetSystemMenu(frame, TRUE);
}

TEST_F(MenuImagesTest, ImagesAreMeasuredAndDrawnGreyedWhenTheItemIsDisabled) {
  HMENU file = FileMenu(frame);
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
  // Width and height start at 0, so sizes of at least 16 can only come from the handler.
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, kMenuImagesFileOpen, 0, 0, 0};
  ASSERT_TRUE(SendMessageW(frame, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)));
  EXPECT_GE(measure.itemWidth, static_cast<UINT>(kImageSize));
  EXPECT_GE(measure.itemHeight, static_cast<UINT>(kImageSize));
  EXPECT_EQ(DrawnCentre(frame, file, kMenuImagesFileOpen, 0), kOpenColour);
  EXPECT_EQ(DrawnCentre(frame, file, kFileSave, 0), kOtherColour);
  // The exact grey is left open: the centre must differ from the full colour, and the message must
  // still have been handled.
  const COLORREF greyed = DrawnCentre(frame, file, kMenuImagesFileOpen, ODS_GRAYED);
  EXPECT_NE(greyed, kOpenColour);
  EXPECT_NE(greyed, CLR_INVALID);
  // An item without a mark is not the manager's.
  EXPECT_EQ(DrawnCentre(frame, file, kFileExit, 0), CLR_INVALID);
  SendMessageW(frame, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_EQ(DrawnCentre(frame, file, kMenuImagesFileOpen, 0), CLR_INVALID) << "closed popups are not drawn";
}

TEST_F(MenuImagesTest, ToolWindowsAndTheManagerClosingLeaveNoMarks) {
  DockWindow* w = DockManager_OpenKind(Frame_GetContext()->docks, 11, RECT{100, 100, 400, 300});
  ASSERT_NE(w, nullptr);
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, kFileSave, L"Save");
  AppendMenuW(popup, MF_STRING, kFileExit, L"Exit");
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, kFileNew, L"New");
  // The popup owns the submenu from here on, so destroying the popup at the end destroys both.
  AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More");
  // Sent to the tool window and not to the frame, yet the frame's manager does the marking:
  // closing that manager below takes these marks away.
  SendMessageW(w->window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  EXPECT_TRUE(HasImageMark(popup, kFileSave));
  EXPECT_FALSE(HasImageMark(popup, kFileExit));
  EXPECT_TRUE(HasImageMark(sub, kFileNew)) << "submenus too";
  EXPECT_EQ(DrawnCentre(w->window, popup, kFileSave, 0), kOtherColour);
  // A manager that goes while the popup is still marked takes its marks with it.
  Frame_DeInitMenuManager();
  EXPECT_FALSE(HasImageMark(popup, kFileSave));
  EXPECT_FALSE(HasImageMark(sub, kFileNew));
  DestroyMenu(popup);
  // Puts the frame's manager back, so TearDown meets the frame as SetUp left it.
  ASSERT_EQ(Frame_InitMenuManager(frame), S_OK);
}

TEST(MenuManager, ImagesOutsideTheListAndItemsWithTheirOwnBitmapAreLeftAlone) {
  struct Manager : CQzMenuManager {
    // Command 99 gives -1, 100 gives 0, 103 gives 3 and 104 gives 4. With four images in the list,
    // only 0 to 3 are valid.
    int MenuMan_GetImageIndex(UINT command) override { return static_cast<int>(command) - 100; }
  } manager;
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(manager.MenuMan_Init(nullptr, nullptr), E_INVALIDARG);
  HIMAGELIST list = ImageList_Create(kImageSize, kImageSize, ILC_COLOR32, 4, 0);
  // Creating the list only reserves room; this makes it count four images, whose content does not
  // matter here.
  ImageList_SetImageCount(list, 4);
  ASSERT_EQ(manager.MenuMan_Init(owner, list), S_OK);
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, 99, L"before the list");
  AppendMenuW(popup, MF_STRING, 100, L"first image");
  AppendMenuW(popup, MF_STRING, 103, L"last image");
  AppendMenuW(popup, MF_STRING, 104, L"past the list");
  AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(popup, MF_STRING, 101, L"own bitmap");
  MENUITEMINFOW own{};
  own.cbSize = sizeof(own);
  own.fMask = MIIM_BITMAP;
  // Command 101 would map to image 1, which is in the list, so its own bitmap is the only reason
  // to pass it over.
  own.hbmpItem = HBMMENU_POPUP_CLOSE;
  SetMenuItemInfoW(popup, 101, FALSE, &own);
  // The result is the number of items marked: commands 100 and 103. FreeButtons below counts the
  // same two.
  EXPECT_EQ(manager.AddButtons(popup, FALSE), 2);
  EXPECT_TRUE(manager.IsMarked(popup, 100));
  EXPECT_TRUE(manager.IsMarked(popup, 103));
  EXPECT_FALSE(manager.IsMarked(popup, 99));
  EXPECT_FALSE(manager.IsMarked(popup, 104));
  EXPECT_EQ(manager.FreeButtons(popup, FALSE), 2);
  MENUITEMINFOW after{};
  after.cbSize = sizeof(after);
  after.fMask = MIIM_BITMAP;
  ASSERT_TRUE(GetMenuItemInfoW(popup, 101, FALSE, &after));
  EXPECT_EQ(after.hbmpItem, HBMMENU_POPUP_CLOSE) << "its own bitmap stays";
  // Without an image list nothing is marked.
  manager.MenuMan_SetImageList(nullptr);
  EXPECT_EQ(manager.AddButtons(popup, FALSE), 0);
  DestroyMenu(popup);
  // The manager lets go before the image list and the owner window it was given are destroyed.
  manager.MenuMan_DeInit();
  ImageList_Destroy(list);
  DestroyWindow(owner);
}

}  // namespace

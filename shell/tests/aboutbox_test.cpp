// Help > About from the frame: the box over the frame on its program page
// (the splash picture above the program's lines), its tabs clicked with the
// mouse show the component report and the drives page, OK closes it.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/dib/qzdib.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/app/splashscreen.h"
#include "shell/frame/aboutdialog.h"
#include "shell/frame/aboutdrives.h"
#include "shell/tests/framefixture.h"
#include "ui/tests/dialogdriver.h"

namespace {

std::wstring TextOf(HWND window) {
  wchar_t text[8192] = {};
  GetWindowTextW(window, text, 8192);
  return text;
}

void ClickTab(HWND dialog, int index) {
  HWND tabs = GetDlgItem(dialog, IDC_ABOUT_TABS);
  RECT r{};
  SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(tabs, WM_LBUTTONUP, 0, at);
}

// Which page's text shows.
int ShownPage(HWND dialog) {
  int shown = -1;
  for (int page = 0; page < kAboutPageCount; ++page) {
    if (IsWindowVisible(GetDlgItem(dialog, AboutBox_PageTextId(page)))) {
      if (shown != -1) return -2;  // two at once
      shown = page;
    }
  }
  return shown;
}

RECT ChildRect(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The mean red, green and blue of a 32-bit top-down picture's pixels.
struct Mean {
  double r = 0, g = 0, b = 0;
};
Mean MeanOf(const BYTE* bits, int width, int height, int stride) {
  Mean m;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const BYTE* p = bits + y * stride + x * 4;
      m.b += p[0];
      m.g += p[1];
      m.r += p[2];
    }
  }
  const double n = static_cast<double>(width) * height;
  return n > 0 ? Mean{m.r / n, m.g / n, m.b / n} : m;
}

// What the picture control shows, as 32-bit pixels; empty without a bitmap.
std::vector<BYTE> ShownPixels(HWND control, SIZE* size) {
  *size = SIZE{0, 0};
  auto* bitmap = reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info)) return {};
  *size = SIZE{info.bmWidth, std::abs(info.bmHeight)};
  BITMAPINFO header = QzDib_TopDownInfo(size->cx, size->cy);
  std::vector<BYTE> pixels(static_cast<size_t>(size->cx) * size->cy * 4);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, size->cy, pixels.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != size->cy) return {};
  return pixels;
}

// The real box, not the fixture's answer.
class AboutBoxTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    fixtureAnswers = AboutBox_InstallAnswers(nullptr);
  }
  void TearDown() override {
    AboutBox_InstallAnswers(fixtureAnswers);
    FrameTest::TearDown();
  }
  IAboutBoxAnswers* fixtureAnswers = nullptr;
};

TEST_F(AboutBoxTest, TheBoxShowsItsPagesByTheirTabsAndOkClosesIt) {
  HWND owner = nullptr;
  std::wstring program, report, drives;
  int first = -1, second = -1, third = -1;
  bool pictureOnFirst = false, pictureOnSecond = true;
  RECT picture{}, lines{}, page{};
  SIZE shownSize{};
  std::vector<BYTE> shown;
  {
    DialogDriver driver({[&](HWND box) {
                           owner = GetWindow(box, GW_OWNER);
                           first = ShownPage(box);
                           program = TextOf(GetDlgItem(box, IDC_ABOUT_PROGRAM));
                           pictureOnFirst = IsWindowVisible(GetDlgItem(box, IDC_ABOUT_PICTURE)) != FALSE;
                           picture = ChildRect(box, IDC_ABOUT_PICTURE);
                           lines = ChildRect(box, IDC_ABOUT_PROGRAM);
                           page = ChildRect(box, IDC_ABOUT_REPORT);
                           shown = ShownPixels(GetDlgItem(box, IDC_ABOUT_PICTURE), &shownSize);
                           ClickTab(box, 1);
                         },
                         [&](HWND box) {
                           second = ShownPage(box);
                           pictureOnSecond = IsWindowVisible(GetDlgItem(box, IDC_ABOUT_PICTURE)) != FALSE;
                           report = TextOf(GetDlgItem(box, IDC_ABOUT_REPORT));
                           ClickTab(box, 2);
                         },
                         [&](HWND box) {
                           third = ShownPage(box);
                           drives = TextOf(GetDlgItem(box, IDC_ABOUT_DRIVES));
                           DialogDriver::Click(box, IDOK);
                         }});
    const CommandOutcome outcome = Send(CMD_HELP_ABOUT);
    EXPECT_EQ(outcome.state, COMMAND_ENABLED);
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp());
  }
  EXPECT_EQ(owner, frame);
  EXPECT_EQ(first, 0);
  EXPECT_NE(program.find(L"Tavro Raz"), std::wstring::npos);
  EXPECT_EQ(second, 1);
  EXPECT_NE(report.find(L"File I/O Plug-Ins"), std::wstring::npos) << "the component report";
  EXPECT_NE(report.find(L"tests"), std::wstring::npos) << "the program's path";
  EXPECT_EQ(third, 2);
  EXPECT_FALSE(drives.empty());

  // The splash picture heads the program page, shrunk to its width with its
  // shape kept, the program's lines below it; the other pages hide it.
  QZDIB* splash = nullptr;
  ASSERT_EQ(QzDib_LoadFromResource(GetModuleHandleW(nullptr), kSplashImageResource, QZIMAGE_PNG, &splash), S_OK);
  const int splashWidth = QzDib_Width(splash), splashHeight = QzDib_Height(splash);
  const Mean expected = MeanOf(static_cast<const BYTE*>(splash->bits), splashWidth, splashHeight, splash->stride);
  QzDib_Destroy(splash);
  EXPECT_TRUE(pictureOnFirst);
  EXPECT_FALSE(pictureOnSecond);
  ASSERT_FALSE(shown.empty()) << "the picture control holds a bitmap";
  EXPECT_EQ(shownSize.cx, picture.right - picture.left);
  EXPECT_EQ(shownSize.cy, picture.bottom - picture.top);
  EXPECT_LE(shownSize.cx, page.right - page.left);
  EXPECT_GE(picture.left, page.left);
  EXPECT_LE(picture.right, page.right);
  EXPECT_EQ(picture.top, page.top);
  EXPECT_NEAR(static_cast<double>(shownSize.cx) / shownSize.cy, static_cast<double>(splashWidth) / splashHeight, 0.05);
  EXPECT_GT(lines.top, picture.bottom - 1) << "the lines start below the picture";
  EXPECT_EQ(lines.bottom, page.bottom);
  const Mean got = MeanOf(shown.data(), shownSize.cx, shownSize.cy, shownSize.cx * 4);
  EXPECT_NEAR(got.r, expected.r, 6.0);
  EXPECT_NEAR(got.g, expected.g, 6.0);
  EXPECT_NEAR(got.b, expected.b, 6.0);
}

// The picture keeps its size when it fits, else shrinks with its shape kept
// to the page's width and to two thirds of its height.
TEST(AboutBoxPicture, ShrinksToTheWidthAndTwoThirdsOfTheHeight) {
  struct Case {
    int pictureWidth, pictureHeight, width, height;
    LONG expectedWidth, expectedHeight;
  } cases[] = {
      {100, 50, 400, 300, 100, 50},   // fits
      {480, 200, 240, 300, 240, 100}, // wider than the page
      {300, 300, 400, 300, 200, 200}, // taller than two thirds
      {480, 200, 0, 300, 0, 0},       // no page
      {0, 200, 400, 300, 0, 0},       // no picture
  };
  for (const Case& c : cases) {
    const SIZE size = AboutBox_PictureSize(c.pictureWidth, c.pictureHeight, c.width, c.height);
    EXPECT_EQ(size.cx, c.expectedWidth) << c.pictureWidth << "x" << c.pictureHeight << " on " << c.width << "x" << c.height;
    EXPECT_EQ(size.cy, c.expectedHeight) << c.pictureWidth << "x" << c.pictureHeight << " on " << c.width << "x" << c.height;
  }
}

}  // namespace

// The drive page's text of the drives found: each drive with its folder and
// the disc its folder holds (as the folder's state file says), or the line
// that there is none.
struct DrivePageCase {
  const char* name;
  const char* state;  // the folder's state file; null: none
  const wchar_t* discLine;
};

const DrivePageCase kDrivePageCases[] = {
    {"no state file: a blank CD-R of 80 minutes", nullptr, L"    Disc: blank CD-R, 359999 sectors (80 minutes)"},
    {"a written CD-RW", "media=cd-rw\nblank=0\nsectors=333000\n", L"    Disc: written CD-RW, 333000 sectors (74 minutes)"},
    {"no disc in the drive", "media=none\n", L"    Disc: none inserted"},
    {"a drive that reports no capacity", "media=cd-r\nsectors=unknown\n", L"    Disc: blank CD-R, capacity not reported"},
};

TEST(AboutBoxDrivePage, NamesEachDriveWithItsFolderAndDisc) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro about drive";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring statePath = folder + L"\\drive.state";
  for (const DrivePageCase& c : kDrivePageCases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(statePath.c_str());
    if (c.state) {
      HANDLE file = CreateFileW(statePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      DWORD written = 0;
      WriteFile(file, c.state, static_cast<DWORD>(strlen(c.state)), &written, nullptr);
      CloseHandle(file);
    }
    const std::wstring text = AboutBox_DrivesTextOf({ImageRecorder{folder, L"Image Recorder 1 (tavro about drive)"}});
    EXPECT_NE(text.find(L"\r\n\r\nImage Recorder 1 (tavro about drive)\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"    Folder: " + folder + L"\r\n"), std::wstring::npos);
    EXPECT_EQ(text.substr(text.rfind(L"\r\n") + 2), c.discLine);
  }
  DeleteFileW(statePath.c_str());
  RemoveDirectoryW(folder.c_str());
  EXPECT_EQ(AboutBox_DrivesTextOf({}), L"The drive library found no CD or DVD drive.");
}

// The Project Media window's thumbnail of a still with alpha in tavro.exe:
// a PNG whose left third is transparent, middle third half so and right
// third opaque, opened from the command line, has its alpha read as
// straight: the thumbnail on the screen is ffmpeg's composition of the still
// over a checkerboard of 8-pixel squares of 80 % and 60 % grey, and its
// Media Properties' alpha list shows Straight; made None there (the media
// menu's Properties, the alpha list chosen with the mouse and keys, OK
// clicked) the thumbnail shows the still's colours as they are.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mediapool/mediapoolwindow.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "mediapool/thumbnailcache.h"
#include "mediapool/thumbnailmetrics.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr double kLeastPsnr = 35.0;      // the flattened still against ffmpeg's composition
constexpr double kMostRawPsnr = 25.0;    // the still shown with no alpha is far from it
constexpr int kNoAlphaIndex = 1, kStraightAlphaIndex = 2;  // Undefined, None, Straight, ... in the alpha list


TEST(PoolThumbnailAlphaJourney, AStillWithAlphaShowsItOverTheCheckerboardUntilMadeNone) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::vector<uint8_t> wanted = FileBytes(MediaFolder() + L"cutout.checkers.ffmpeg.rgb");
  ASSERT_EQ(wanted.size(), size_t(kThumbWidth) * kThumbHeight * 3) << "no ffmpeg composition of the still";
  StoreSnapshot store;
  const std::wstring work = WorkFolder(L"PoolThumbnailAlpha");
  const std::wstring still = work + L"cutout.png";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"cutout.png").c_str(), still.c_str(), FALSE));
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + still + L"\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
      << "the Project Media window shows the still; " << program.Failure();
  auto thumbnails = [&] {
    list = PoolList(program);
    return list && (GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_ICON;
  };
  const bool wasThumbnails = thumbnails();
  if (!wasThumbnails) PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(kPoolCmdViewThumbnails, 0), 0);
  ASSERT_TRUE(program.WaitUntil(thumbnails)) << "the Views menu's Thumbnails does not show them";
  POINT at{};
  ASSERT_TRUE(program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &at); }));
  program.Click(list, at);
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetNextItem(list, -1, LVNI_FOCUSED) == 0; }))
      << "the click focused no media";
  // The picture box less its edge, where the frame's window shows it.
  RECT icon{LVIR_ICON, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(list, LVM_GETITEMRECT, 0, &icon));
  RECT box = MediaPool_ThumbnailBox(icon);
  InflateRect(&box, -1, -1);
  MapWindowPoints(list, program.Frame(), reinterpret_cast<POINT*>(&box), 2);
  double psnr = 0;
  auto shown = [&](bool flattened) {
    psnr = ThumbnailBoxPsnr(program.AskFramePart(box), wanted);
    return flattened ? psnr >= kLeastPsnr : psnr > 0 && psnr < kMostRawPsnr;
  };
  EXPECT_TRUE(program.WaitUntil([&] { return shown(true); }, 10000))
      << "as opened, the thumbnail against ffmpeg's composition over the checkerboard: " << psnr << " dB";

  auto sheetOpen = std::make_unique<SheetOpen>(program);
  PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(kPoolCmdMediaProperties, 0), 0);
  HWND sheet = nullptr, alpha = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    sheet = FindPropertiesSheet(program);
    alpha = sheet ? FindControl(sheet, kMediaPageAlpha) : nullptr;
    return alpha && IsWindowVisible(alpha) && IsWindowEnabled(alpha);
  })) << "Media Properties showed no alpha list; " << program.Failure();
  EXPECT_EQ(SendMessageW(alpha, CB_GETCURSEL, 0, 0), kStraightAlphaIndex) << "the opened still's alpha is not Straight";
  RECT r{};
  GetClientRect(alpha, &r);
  program.Click(alpha, POINT{r.right / 2, r.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(alpha, CB_GETDROPPEDSTATE, 0, 0) != 0; }))
      << "the click did not drop the alpha list";
  TapKeys({VK_HOME, VK_DOWN, VK_RETURN});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(alpha, CB_GETCURSEL, 0, 0) == kNoAlphaIndex; }))
      << "the alpha list holds item " << SendMessageW(alpha, CB_GETCURSEL, 0, 0);
  HWND ok = GetDlgItem(sheet, IDOK);
  ASSERT_NE(ok, nullptr);
  GetClientRect(ok, &r);
  program.Click(ok, POINT{r.right / 2, r.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }))
      << "the sheet stayed after OK; " << program.Failure();
  sheetOpen.reset();
  EXPECT_TRUE(program.WaitUntil([&] { return shown(false); }, 10000))
      << "made None, the still is not shown as it is but over the checkerboard: " << psnr << " dB";

  if (!wasThumbnails) PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(kPoolCmdViewList, 0), 0);
  program.AnswerBoxes(
      [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey

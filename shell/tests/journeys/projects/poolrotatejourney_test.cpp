// The Project Media window's Rotate 90 Degrees Clockwise, as a user reaches
// it: a portrait still of four coloured quarters opened from the command
// line, its thumbnail clicked, the media menu opened with the right button
// and the command chosen with the arrow keys. The thumbnail on the screen
// then is ffmpeg's quarter turn clockwise of the still (which fills the
// 96 x 72 box); Ctrl+Z takes the turn back and the thumbnail with it. Turned
// again, its first second rendered through File > Render As is ffmpeg's turn
// of the still in the NTSC frame. Four turns counterclockwise go round
// through ffmpeg's counterclockwise and clockwise turns to the still as it
// stands.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mediapool/mediapoolwindow.h"
#include "mediapool/thumbnailmetrics.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {

namespace {

constexpr double kPoolRotateLeastPsnr = 35.0;  // the turned thumbnail against ffmpeg's turn
constexpr double kPoolRotateMostPsnr = 20.0;   // the still as it stands is far from the turn
// The media menu's items above Rotate 90 Degrees Clockwise (the arrow keys
// pass over its separator): the two removes and the counterclockwise turn.
constexpr int kPoolRotateDownsToClockwise = 4;
// The render: the default project's NTSC frame, the still's first second.
// The turned 4:3 picture of square pixels is 704 of the frame's 10:11 pixels
// wide (480 rows of 4:3), between bars of 8 columns.
constexpr int kPoolRotateFrameWidth = 720, kPoolRotateFrameHeight = 480;
constexpr int kPoolRotateLastComparedFrame = 29;
constexpr char kPoolRotateTurnChain[] = "loop=loop=29:size=1,transpose=clock,scale=704:480,pad=720:480:8:0";
constexpr double kPoolRotateLeastRenderPsnr = 40.0;  // measured 47.1
constexpr wchar_t kPoolRotateFirstSecond[] = L" -TIMESELECT:0;1";


// The still the program opened, shown in the pool's thumbnails and clicked:
// the list, the point clicked and the thumbnail's box inside its frame (in
// the main frame's client). Empty when all went so.
std::string ShowTheStillsThumbnail(RunningProgram& program, HWND* list, POINT* at, RECT* box) {
  if (!program.WaitUntil([&] { return (*list = PoolList(program)) && ListView_GetItemCount(*list) == 1; }))
    return "the Project Media window does not show the still";
  auto thumbnails = [&] {
    *list = PoolList(program);
    return *list && (GetWindowLongW(*list, GWL_STYLE) & LVS_TYPEMASK) == LVS_ICON;
  };
  if (!thumbnails()) PostMessageW(PoolWindowOf(*list), WM_COMMAND, MAKEWPARAM(kPoolCmdViewThumbnails, 0), 0);
  if (!program.WaitUntil(thumbnails)) return "the Views menu's Thumbnails does not show them";
  if (!program.WaitUntil([&] { return ShownItemPoint(program, *list, 0, at); })) return "the still is not in view";
  program.Click(*list, *at);
  if (!program.WaitUntil([&] { return ListView_GetNextItem(*list, -1, LVNI_FOCUSED) == 0; }))
    return "the click focused no media";
  RECT icon{LVIR_ICON, 0, 0, 0};
  if (!program.AskRect(*list, LVM_GETITEMRECT, 0, &icon)) return "the still's item has no icon";
  *box = MediaPool_ThumbnailBox(icon);
  InflateRect(box, -1, -1);
  MapWindowPoints(*list, program.Frame(), reinterpret_cast<POINT*>(box), 2);
  return "";
}

TEST(PoolRotateJourney, RotateClockwiseFromTheMediaMenuTurnsTheThumbnailAndUndoTurnsItBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::vector<uint8_t> turned = FileBytes(MediaFolder() + L"quarters.clock.ffmpeg.rgb");
  ASSERT_EQ(turned.size(), size_t(kThumbWidth) * kThumbHeight * 3) << "no ffmpeg turn of the still";
  StoreSnapshot store;  // the pool's view mode is stored
  const std::wstring work = WorkFolder(L"PoolRotate");
  const std::wstring still = work + L"quarters.png";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"quarters.png").c_str(), still.c_str(), FALSE));
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + still + L"\"" + kPoolRotateFirstSecond)) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  POINT at{};
  RECT box{};
  ASSERT_EQ(ShowTheStillsThumbnail(program, &list, &at, &box), "") << program.Failure();
  double psnr = 0;
  auto shows = [&](bool wantTurned) {
    psnr = ThumbnailBoxPsnr(program.AskFramePart(box), turned);
    return wantTurned ? psnr >= kPoolRotateLeastPsnr : psnr > 0 && psnr < kPoolRotateMostPsnr;
  };
  ASSERT_TRUE(program.WaitUntil([&] { return shows(false); }, 10000))
      << "the still stands as it is before the turn: " << psnr << " dB";

  ASSERT_TRUE(OpenRightClickMenu(program, list, at));
  std::vector<WORD> keys(kPoolRotateDownsToClockwise, VK_DOWN);
  keys.push_back(VK_RETURN);
  TapKeys(keys);
  ASSERT_TRUE(program.WaitUntil([] { return !MenuOpen(); })) << "the media menu stayed open";
  EXPECT_TRUE(program.WaitUntil([&] { return shows(true); }, 10000))
      << "the thumbnail against ffmpeg's quarter turn clockwise: " << psnr << " dB";

  TapKeys({'Z'}, VK_CONTROL);
  EXPECT_TRUE(program.WaitUntil([&] { return shows(false); }, 10000))
      << "Ctrl+Z leaves the thumbnail turned: " << psnr << " dB";

  // Turned again, the still renders turned: the first second through File >
  // Render As against ffmpeg's turn of it, in the 4:3 frame.
  ASSERT_TRUE(OpenRightClickMenu(program, list, at));
  TapKeys(keys);
  ASSERT_TRUE(program.WaitUntil([] { return !MenuOpen(); })) << "the media menu stayed open";
  ASSERT_TRUE(program.WaitUntil([&] { return shows(true); }, 10000)) << psnr << " dB";
  std::wstring out;
  ASSERT_EQ(RenderThroughTheDialog(program, L"avi", L"NTSC Uncompressed", work + L"turned.avi", &out), "");
  const ProbedVideo probed = ProbeVideo(out, work);
  ASSERT_EQ(probed.width, kPoolRotateFrameWidth) << probed.Describe();
  ASSERT_EQ(probed.height, kPoolRotateFrameHeight) << probed.Describe();
  ASSERT_GT(probed.frames, kPoolRotateLastComparedFrame) << probed.Describe();
  std::string why;
  const std::vector<FramePsnr> measured =
      ComparedFrames(out, still, kPoolRotateTurnChain, {0, kPoolRotateLastComparedFrame}, work, &why);
  ASSERT_EQ(measured.size(), 2u) << why;
  for (const FramePsnr& m : measured) {
    EXPECT_GE(m.psnr, kPoolRotateLeastRenderPsnr) << "frame " << m.frame;
    std::printf("PoolRotateJourney frame %d: %.2f dB\n", m.frame, m.psnr);
  }
  DeleteFileW(out.c_str());
}

// Rotate 90 Degrees Counterclockwise, four times from the media menu: the
// first turn shows ffmpeg's quarter turn counterclockwise, the third the
// clockwise one (three quarters round), the fourth neither (the still stands
// as it was).
TEST(PoolRotateJourney, FourTurnsCounterclockwiseGoRoundToTheStillAsItStands) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::vector<uint8_t> clockwise = FileBytes(MediaFolder() + L"quarters.clock.ffmpeg.rgb");
  const std::vector<uint8_t> counterclockwise = FileBytes(MediaFolder() + L"quarters.cclock.ffmpeg.rgb");
  ASSERT_EQ(clockwise.size(), size_t(kThumbWidth) * kThumbHeight * 3) << "no ffmpeg turn of the still";
  ASSERT_EQ(counterclockwise.size(), clockwise.size()) << "no ffmpeg turn of the still";
  StoreSnapshot store;  // the pool's view mode is stored
  const std::wstring work = WorkFolder(L"PoolRotateFour");
  const std::wstring still = work + L"quarters.png";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"quarters.png").c_str(), still.c_str(), FALSE));
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + still + L"\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  POINT at{};
  RECT box{};
  ASSERT_EQ(ShowTheStillsThumbnail(program, &list, &at, &box), "") << program.Failure();

  // What the thumbnail shows after each turn: the turn it matches, or null
  // for the still as it stands (far from both turns).
  const std::vector<uint8_t>* const afterTurn[] = {&counterclockwise, nullptr, &clockwise, nullptr};
  std::vector<WORD> keys(kPoolRotateDownsToClockwise - 1, VK_DOWN);
  keys.push_back(VK_RETURN);
  double toClockwise = 0, toCounterclockwise = 0;
  auto shows = [&](const std::vector<uint8_t>* want) {
    const auto shown = program.AskFramePart(box);
    toClockwise = ThumbnailBoxPsnr(shown, clockwise);
    toCounterclockwise = ThumbnailBoxPsnr(shown, counterclockwise);
    if (!want) return toClockwise > 0 && toClockwise < kPoolRotateMostPsnr && toCounterclockwise < kPoolRotateMostPsnr;
    const double other = want == &clockwise ? toCounterclockwise : toClockwise;
    return ThumbnailBoxPsnr(shown, *want) >= kPoolRotateLeastPsnr && other < kPoolRotateMostPsnr;
  };
  ASSERT_TRUE(program.WaitUntil([&] { return shows(nullptr); }, 10000))
      << "the still stands as it is before the turns: " << toClockwise << " / " << toCounterclockwise << " dB";
  for (int turn = 1; turn <= 4; ++turn) {
    ASSERT_TRUE(OpenRightClickMenu(program, list, at)) << "turn " << turn;
    TapKeys(keys);
    ASSERT_TRUE(program.WaitUntil([] { return !MenuOpen(); })) << "the media menu stayed open";
    EXPECT_TRUE(program.WaitUntil([&] { return shows(afterTurn[turn - 1]); }, 10000))
        << "after turn " << turn << " the thumbnail is " << toClockwise << " dB from the clockwise turn and "
        << toCounterclockwise << " dB from the counterclockwise one";
  }
  program.AnswerBoxes(
      [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey

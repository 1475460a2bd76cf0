// The normal-rate slider at the track list's foot held with the mouse:
// tavro.exe opens a tone's project; while the user holds the slider's thumb
// and pulls it, the normal rate shows in a box of its own below the rate
// text, and the rate text keeps what it showed; let go, that box is empty
// again and the thumb stays where it was let go.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kNormalRateTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kNormalRateTextX = 20;       // into the rate text at the list's foot
constexpr int kNormalRateSearchRows = 80;  // how far up from the strip's foot the text may lie
constexpr int kNormalRateSearchStep = 3;
constexpr int kNormalRateSearchWidth = 400;  // how far right of the rate text the thumb may lie
constexpr uint32_t kNormalRateThumbFace = 0x0060A060;  // the normal-rate thumb's plain face
constexpr int kNormalRatePull = 16;                    // pixels the thumb is pulled right


void NormalRateMakeProject(const std::wstring& media, const std::wstring& saved) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(media) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
      << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

HWND NormalRateEdit(HWND strip) { return FindWindowExW(strip, nullptr, L"EDIT", nullptr); }

// The rate box's rectangle in the strip, found by double clicks up the
// list's foot (the box opens over the rate text), closed again; empty when
// no double click opened it.
RECT FindRateText(RunningProgram& program, HWND strip) {
  RECT client{};
  GetClientRect(strip, &client);
  for (int y = client.bottom - 2; y > client.bottom - kNormalRateSearchRows; y -= kNormalRateSearchStep) {
    program.DoubleClick(strip, POINT{kNormalRateTextX, y});
    if (!program.WaitUntil([&] { return NormalRateEdit(strip) != nullptr; }, kNormalRateSearchStep * 100)) continue;
    RECT box{};
    GetWindowRect(NormalRateEdit(strip), &box);
    MapWindowPoints(nullptr, strip, reinterpret_cast<POINT*>(&box), 2);
    program.PressKeysHere({VK_ESCAPE});
    if (!program.WaitUntil([&] { return NormalRateEdit(strip) == nullptr; })) return RECT{};
    return box;
  }
  return RECT{};
}

RECT NormalRateInFrame(RunningProgram& program, HWND strip, RECT r) {
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The left end of the thumb's face on a row of the strip right of `from`,
// or -1.
int ThumbFaceX(RunningProgram& program, HWND strip, int from, int y) {
  const RECT row = NormalRateInFrame(program, strip, RECT{from, y, from + kNormalRateSearchWidth, y + 1});
  const std::vector<uint32_t> pixels = program.AskFramePart(row);
  for (size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] == kNormalRateThumbFace) return from + static_cast<int>(i);
  return -1;
}

TEST(NormalRateJourney, TheHeldSlidersRateShowsInItsOwnBoxBelowTheRateText) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"NormalRate");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"normalrate.tav";
  ASSERT_NO_FATAL_FAILURE(NormalRateMakeProject(tone, saved));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kNormalRateTrackViewClass);
  ASSERT_NE(strip, nullptr);

  // The rate text, the box below it (as high, from the strip's left) and the
  // normal-rate slider's row beside that box.
  const RECT rate = FindRateText(program, strip);
  ASSERT_LT(rate.left, rate.right) << "no double click at the list's foot opened the rate box";
  const int height = rate.bottom - rate.top;
  const RECT below = {kNormalRateTextX / 4, rate.bottom, rate.right, rate.bottom + height};
  const int sliderY = rate.bottom + height / 2;
  const int thumb = ThumbFaceX(program, strip, rate.right, sliderY);
  ASSERT_GE(thumb, 0) << "no normal-rate thumb beside the box below the rate text";
  const RECT rateInFrame = NormalRateInFrame(program, strip, rate);
  const RECT belowInFrame = NormalRateInFrame(program, strip, below);
  const std::vector<uint32_t> rateBefore = program.AskFramePart(rateInFrame);
  const std::vector<uint32_t> belowBefore = program.AskFramePart(belowInFrame);
  ASSERT_FALSE(rateBefore.empty()) << program.Failure();
  ASSERT_FALSE(belowBefore.empty()) << program.Failure();

  // Held and pulled: the normal rate shows below, the rate text stays.
  const POINT grab = {thumb + 2, sliderY};
  const POINT pulled = {grab.x + kNormalRatePull, sliderY};
  program.Drag(strip, grab, pulled, false);
  EXPECT_TRUE(program.WaitUntil([&] {
    const std::vector<uint32_t> now = program.AskFramePart(belowInFrame);
    return !now.empty() && now != belowBefore;
  })) << "the box below the rate text shows nothing while the slider is held";
  EXPECT_EQ(program.AskFramePart(rateInFrame), rateBefore) << "the rate text changed while the slider was held";

  // Let go: the box is empty again and the thumb stays pulled.
  program.LetGo(strip, pulled);
  EXPECT_TRUE(program.WaitUntil([&] { return program.AskFramePart(belowInFrame) == belowBefore; }))
      << "the normal rate still shows after the slider was let go";
  EXPECT_EQ(program.AskFramePart(rateInFrame), rateBefore) << "the rate text changed when the slider was let go";
  const int after = ThumbFaceX(program, strip, rate.right, sliderY);
  EXPECT_GT(after, thumb) << "the thumb went back when let go";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey

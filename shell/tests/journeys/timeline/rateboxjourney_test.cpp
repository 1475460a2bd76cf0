// The playback rate typed into the track list's rate box: tavro.exe opens a
// tone's project, the user double-clicks the rate text at the foot of the
// track list and the box opens over it. "fast" and Enter show the error box,
// which names the text, and the rate text shows what it showed before; "0.5"
// and Enter take the rate (the rate text shows another rate, and playback
// runs at it until Escape stops it).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRateBoxTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kRateBoxTextX = 20;       // into the rate text at the list's foot
constexpr int kRateBoxSearchRows = 80;  // how far up from the strip's foot the text may lie
constexpr int kRateBoxSearchStep = 3;
constexpr DWORD kRateBoxOpenMs = 1500;


void RateBoxMakeProject(const std::wstring& media, const std::wstring& saved) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(media) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

HWND RateBoxEdit(HWND strip) { return FindWindowExW(strip, nullptr, L"EDIT", nullptr); }

// The part of the frame once the list has painted what it shows: the box
// closed leaves its place to be painted again, and the picture read before
// that paint would still hold the box.
std::vector<uint32_t> RateBoxPaintedPart(RunningProgram& program, HWND strip, const RECT& part) {
  if (!program.WaitUntil([&] { return GetUpdateRect(strip, nullptr, FALSE) == FALSE; })) return {};
  return program.AskFramePart(part);
}

// Double-clicks up the list's foot until the rate box opens; the point that
// opened it, or {-1, -1}.
POINT OpenRateBox(RunningProgram& program, HWND strip) {
  RECT client{};
  GetClientRect(strip, &client);
  for (int y = client.bottom - 2; y > client.bottom - kRateBoxSearchRows; y -= kRateBoxSearchStep) {
    program.DoubleClick(strip, POINT{kRateBoxTextX, y});
    if (program.WaitUntil([&] { return RateBoxEdit(strip) != nullptr; }, kRateBoxSearchStep * 100)) return POINT{kRateBoxTextX, y};
  }
  return POINT{-1, -1};
}

// Types into the open box and Enter.
void TypeIntoRateBox(RunningProgram& program, const std::vector<WORD>& keys) {
  for (WORD key : keys) program.PressKeysHere({key});
  program.PressKeysHere({VK_RETURN});
}

TEST(RateBoxJourney, ATypedRateThatIsNoNumberShowsTheErrorBoxAndANumberTakesTheRate) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"RateBox");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"rate.tav";
  ASSERT_NO_FATAL_FAILURE(RateBoxMakeProject(tone, saved));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kRateBoxTrackViewClass);
  ASSERT_NE(strip, nullptr);

  // The box opens over the rate text; the part it covers, in the frame's
  // client area, as it shows once Escape has closed the box again.
  const POINT at = OpenRateBox(program, strip);
  ASSERT_GE(at.x, 0) << "no double click at the list's foot opened the rate box";
  RECT part{};
  GetWindowRect(RateBoxEdit(strip), &part);
  MapWindowPoints(nullptr, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return RateBoxEdit(strip) == nullptr; }), program);
  const std::vector<uint32_t> before = RateBoxPaintedPart(program, strip, part);
  ASSERT_FALSE(before.empty()) << program.Failure();

  // Not a number: the error box names the text, and nothing changes.
  program.AllowBoxes(true);
  program.DoubleClick(strip, at);
  ASSERT_STEP(program.WaitUntil([&] { return RateBoxEdit(strip) != nullptr; }, kRateBoxOpenMs), program);
  TypeIntoRateBox(program, {'F', 'A', 'S', 'T'});
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  const std::wstring text = program.BoxText(box);
  EXPECT_NE(text.find(L"\"fast\""), std::wstring::npos) << Narrow(text);
  EXPECT_NE(text.find(L"not a number"), std::wstring::npos) << Narrow(text);
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(RateBoxEdit(strip), nullptr) << "the box stayed open";
  EXPECT_EQ(RateBoxPaintedPart(program, strip, part), before) << "the rate text changed";

  // A number: no box, and the rate text shows the new rate.
  program.DoubleClick(strip, at);
  ASSERT_STEP(program.WaitUntil([&] { return RateBoxEdit(strip) != nullptr; }, kRateBoxOpenMs), program);
  TypeIntoRateBox(program, {'0', VK_OEM_PERIOD, '5'});
  ASSERT_STEP(program.WaitUntil([&] { return RateBoxEdit(strip) == nullptr; }), program);
  EXPECT_EQ(program.OpenBox(), nullptr);
  EXPECT_TRUE(program.WaitUntil([&] {
    const std::vector<uint32_t> now = program.AskFramePart(part);
    return !now.empty() && now != before;
  })) << "the rate text still shows the rate before";
  program.PressKeys({VK_ESCAPE});
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey

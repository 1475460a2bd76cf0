// The track header names its controls as the pointer rests on them: tavro.exe
// opens a tone's project (one audio track), the user moves the pointer across
// the track's header in the track list, and the program's tooltip window
// reads the name of the control under it: the mute, solo, arm and maximise
// buttons; the maximise button clicked, the header shows all its rows, and
// the multipurpose slider's mode box is named too.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kHeaderTipsTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kHeaderTipsListWidth = 240;    // inside the first run's column of 250 pixels
constexpr int kHeaderTipsFirstReach = 110;  // the first row of the track's controls lies above this
constexpr int kHeaderTipsTallReach = 240;   // and all the rows of its maximised header
constexpr int kHeaderTipsStepX = 8;
constexpr int kHeaderTipsStepY = 5;
constexpr DWORD kHeaderTipsRestMs = 20;

std::wstring HeaderTipsQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The program's tooltip window that shows, or null.
HWND HeaderTipShown(RunningProgram& program) {
  const DWORD process = GetProcessId(program.Process());
  for (HWND w = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); w;
       w = FindWindowExW(nullptr, w, TOOLTIPS_CLASSW, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == process && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

std::wstring HeaderTipText(HWND tip) {
  wchar_t text[256] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(tip, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
  return text;
}

// The user sweeps the pointer across the track list down to `reach`, row by
// row of pixels, resting a moment at each point; every text the tooltip
// window shows, with the first point it showed at.
std::map<std::wstring, POINT> HeaderTipsAcrossTheList(RunningProgram& program, HWND strip, int reach) {
  std::map<std::wstring, POINT> seen;
  for (int y = 2; y < reach; y += kHeaderTipsStepY) {
    for (int x = 4; x < kHeaderTipsListWidth; x += kHeaderTipsStepX) {
      program.MoveMouse(strip, POINT{x, y});
      WaitForInputIdle(program.Process(), kInputStepMs);
      HWND tip = nullptr;
      if (program.WaitUntil([&] { return (tip = HeaderTipShown(program)) != nullptr; }, kHeaderTipsRestMs)) {
        const std::wstring text = HeaderTipText(tip);
        if (!text.empty()) seen.emplace(text, POINT{x, y});
      }
    }
  }
  return seen;
}

std::string HeaderTipsNames(const std::map<std::wstring, POINT>& seen) {
  std::wstring all;
  for (const auto& s : seen) all += L"[" + s.first + L"] ";
  return Narrow(all);
}

TEST(HeaderTipsJourney, ThePointerOnTheHeadersControlsShowsTheirNames) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"HeaderTips");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"tips.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(HeaderTipsQuoted(tone) + L" -SAVEAS:" + HeaderTipsQuoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.Start(HeaderTipsQuoted(saved))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kHeaderTipsTrackViewClass);
  ASSERT_NE(strip, nullptr);

  // The track's header as the project opens: its first row's buttons.
  std::map<std::wstring, POINT> seen = HeaderTipsAcrossTheList(program, strip, kHeaderTipsFirstReach);
  for (const wchar_t* name : {L"Mute", L"Solo", L"Arm for Record", L"Maximize track height"})
    EXPECT_EQ(seen.count(name), 1u) << Narrow(name) << " not shown; shown: " << HeaderTipsNames(seen);
  // The maximise button clicked where its name showed: the header has room
  // for all its rows, the multipurpose slider's among them.
  const auto maximise = seen.find(L"Maximize track height");
  ASSERT_TRUE(maximise != seen.end()) << "no maximise button named; shown: " << HeaderTipsNames(seen);
  program.Click(strip, maximise->second);
  WaitForInputIdle(program.Process(), kInputStepMs);
  seen = HeaderTipsAcrossTheList(program, strip, kHeaderTipsTallReach);
  EXPECT_EQ(seen.count(L"Multipurpose slider mode"), 1u) << "shown: " << HeaderTipsNames(seen);
  EXPECT_EQ(seen.count(L"Mute"), 1u) << "shown: " << HeaderTipsNames(seen);
  // Off the list, over the event area, no header tip stays.
  RECT client{};
  GetClientRect(strip, &client);
  program.MoveMouse(strip, POINT{client.right * 2 / 3, client.bottom - 4});
  EXPECT_TRUE(program.WaitUntil([&] {
    HWND tip = HeaderTipShown(program);
    return !tip || seen.count(HeaderTipText(tip)) == 0;
  })) << "a header tip stayed over the event area";
}

}  // namespace
}  // namespace journey

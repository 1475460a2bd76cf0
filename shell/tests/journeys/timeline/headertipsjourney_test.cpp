// The track header names its controls as the pointer rests on them: tavro.exe
// opens a tone's project (one audio track whose name is longer than its name
// box), the user moves the pointer across the track's header in the track
// list, and the program's tooltip window reads what is under it. The track's
// whole name shows at once over its box, a slider's value at once under the
// pointer; a button's name (mute, solo, arm, maximise) shows only once the
// pointer has rested on it, and a tip goes as the pointer leaves its
// control. The maximise button clicked, the header shows all its rows, and
// the multipurpose slider's mode box is named too.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/tooltips.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kHeaderTipsTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kHeaderTipsLongName[] = L"A tone whose name runs far past the box of its header";
constexpr wchar_t kHeaderTipsUnityVolume[] = L"0.0 dB";  // the volume slider of a new track
constexpr int kHeaderTipsListWidth = 240;    // inside the first run's column of 250 pixels
constexpr int kHeaderTipsFirstReach = 110;  // the first row of the track's controls lies above this
constexpr int kHeaderTipsTallReach = 240;   // and all the rows of its maximised header
constexpr int kHeaderTipsStepX = 8;
constexpr int kHeaderTipsStepY = 5;
constexpr int kHeaderTipsRestStepX = 12;
constexpr int kHeaderTipsRestStepY = 8;
constexpr DWORD kHeaderTipsGlanceMs = 20;   // a glance: what shows at once
constexpr DWORD kHeaderTipsRestMs = 900;    // a rest: the system's hover delay is 500 ms
constexpr DWORD kHeaderTipsTooSoonMs = 150;  // a button's name shows no sooner than this
constexpr int kHeaderTipsValueBelow = 10;   // a value tip shows at least this far under the pointer


struct SeenTip {
  POINT at;    // where the pointer was (client coordinates of the strip)
  RECT shown;  // where the tooltip window showed (screen)
};

// The user moves the pointer across the track list along the rows `ys`,
// resting up to `restMs` at each point; every text the tooltip window shows,
// with the first point it showed at.
// With `wanted`, the sweep ends once all of those showed.
std::map<std::wstring, SeenTip> HeaderTipsAlongRows(RunningProgram& program, HWND strip, const std::vector<int>& ys,
                                                   int stepX, DWORD restMs,
                                                   const std::vector<std::wstring>& wanted = {}) {
  std::map<std::wstring, SeenTip> seen;
  auto allSeen = [&] {
    for (const std::wstring& w : wanted)
      if (!seen.count(w)) return false;
    return !wanted.empty();
  };
  for (int y : ys) {
    for (int x = 4; x < kHeaderTipsListWidth && !allSeen(); x += stepX) {
      RECT shown{};
      const std::wstring text = RestAndReadToolTip(program, strip, POINT{x, y}, restMs, &shown);
      if (!text.empty()) seen.emplace(text, SeenTip{POINT{x, y}, shown});
    }
  }
  return seen;
}

std::vector<int> HeaderTipsRows(int fromY, int reach) {
  std::vector<int> ys;
  for (int y = fromY; y < reach; y += kHeaderTipsStepY) ys.push_back(y);
  return ys;
}

// The rows a glance found tips on (the name's and the sliders'), then a row
// above and below each: the header's buttons and boxes lie beside them.
std::vector<int> HeaderTipsRowsNear(const std::map<std::wstring, SeenTip>& glanced) {
  std::vector<int> ys;
  std::set<int> taken;
  for (int dy : {0, -kHeaderTipsRestStepY, kHeaderTipsRestStepY})
    for (const auto& tip : glanced)
      if (taken.insert(tip.second.at.y + dy).second) ys.push_back(tip.second.at.y + dy);
  return ys;
}

std::string HeaderTipsNames(const std::map<std::wstring, SeenTip>& seen) {
  std::wstring all;
  for (const auto& s : seen) all += L"[" + s.first + L"] ";
  return Narrow(all);
}

POINT HeaderTipsOnScreen(HWND strip, POINT at) {
  ClientToScreen(strip, &at);
  return at;
}

// The tone's project, its track given a name longer than its box.
void MakeLongNamedProject(const std::wstring& tone, const std::wstring& saved) {
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  const HRESULT named = track ? Track_SetName(project, track, kHeaderTipsLongName) : E_FAIL;
  const HRESULT written = Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  ASSERT_EQ(named, S_OK);
  ASSERT_EQ(written, S_OK);
}

TEST(HeaderTipsJourney, ThePointerOnTheHeadersControlsShowsTheirNames) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"HeaderTips");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"tips.tav";
  ASSERT_NO_FATAL_FAILURE(MakeLongNamedProject(tone, saved));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kHeaderTipsTrackViewClass);
  ASSERT_NE(strip, nullptr);

  // A glance across the header: the whole name shows at once, over its box
  // (its top above the pointer), and the volume's value under the pointer.
  std::map<std::wstring, SeenTip> glanced =
      HeaderTipsAlongRows(program, strip, HeaderTipsRows(2, kHeaderTipsFirstReach), kHeaderTipsStepX,
                          kHeaderTipsGlanceMs, {kHeaderTipsLongName, kHeaderTipsUnityVolume});
  const auto name = glanced.find(kHeaderTipsLongName);
  ASSERT_TRUE(name != glanced.end()) << "the cut name did not show at once; shown: " << HeaderTipsNames(glanced);
  const POINT nameAt = HeaderTipsOnScreen(strip, name->second.at);
  EXPECT_LT(name->second.shown.top, nameAt.y) << "the whole name did not show over its box";
  int values = 0;
  for (const auto& tip : glanced) {
    if (tip.first.size() < 3 || tip.first.compare(tip.first.size() - 2, 2, L"dB") != 0) continue;
    ++values;
    EXPECT_GE(tip.second.shown.top, HeaderTipsOnScreen(strip, tip.second.at).y + kHeaderTipsValueBelow)
        << Narrow(tip.first) << ": a value tip not under the pointer";
  }
  EXPECT_GT(values, 0) << "no slider value showed at once; shown: " << HeaderTipsNames(glanced);

  // Resting on each point: the buttons' names.
  const std::vector<std::wstring> buttons = {L"Mute", L"Solo", L"Arm for Record", L"Maximize track height"};
  std::map<std::wstring, SeenTip> seen = HeaderTipsAlongRows(program, strip, HeaderTipsRowsNear(glanced),
                                                             kHeaderTipsRestStepX, kHeaderTipsRestMs, buttons);
  for (const std::wstring& button : buttons)
    EXPECT_EQ(seen.count(button), 1u) << Narrow(button) << " not shown; shown: " << HeaderTipsNames(seen);
  const auto mute = seen.find(L"Mute");
  ASSERT_TRUE(mute != seen.end()) << "shown: " << HeaderTipsNames(seen);

  // From a point without a tip onto the mute button: nothing at once, its
  // name once the pointer has rested there.
  RECT client{};
  GetClientRect(strip, &client);
  const POINT away = {client.right * 2 / 3, client.bottom - 4};
  program.MoveMouse(strip, away);
  ASSERT_TRUE(program.WaitUntil([&] { return ShownToolTip(program) == nullptr; }))
      << "a tip stayed over the event area";
  program.MoveMouse(strip, mute->second.at);
  EXPECT_FALSE(program.WaitUntil([&] { return ShownToolTip(program) != nullptr; }, kHeaderTipsTooSoonMs))
      << "the button's name showed without a rest";
  HWND shown = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (shown = ShownToolTip(program)) != nullptr; }, kHeaderTipsRestMs));
  EXPECT_EQ(ToolTipText(shown), L"Mute");

  // The whole name goes as soon as the pointer leaves its control for the
  // mute button, whose name follows once the pointer rests there.
  program.MoveMouse(strip, name->second.at);
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND tip = ShownToolTip(program);
    return tip && ToolTipText(tip) == kHeaderTipsLongName;
  }));
  program.MoveMouse(strip, mute->second.at);
  EXPECT_TRUE(program.WaitUntil(
      [&] {
        HWND tip = ShownToolTip(program);
        return !tip || ToolTipText(tip) != kHeaderTipsLongName;
      },
      kHeaderTipsTooSoonMs))
      << "the whole name stayed once the pointer left it";
  EXPECT_TRUE(program.WaitUntil(
      [&] {
        HWND tip = ShownToolTip(program);
        return tip && ToolTipText(tip) == L"Mute";
      },
      kHeaderTipsRestMs))
      << "the button's name did not follow the whole name";

  // The maximise button clicked where its name showed: the header has room
  // for all its rows, the multipurpose slider's among them.
  const auto maximise = seen.find(L"Maximize track height");
  ASSERT_TRUE(maximise != seen.end()) << "no maximise button named; shown: " << HeaderTipsNames(seen);
  program.Click(strip, maximise->second.at);
  WaitForInputIdle(program.Process(), kInputStepMs);
  glanced = HeaderTipsAlongRows(program, strip, HeaderTipsRows(kHeaderTipsFirstReach, kHeaderTipsTallReach),
                                kHeaderTipsStepX, kHeaderTipsGlanceMs);
  seen = HeaderTipsAlongRows(program, strip, HeaderTipsRowsNear(glanced), kHeaderTipsRestStepX, kHeaderTipsRestMs,
                             {L"Multipurpose slider mode"});
  EXPECT_EQ(seen.count(L"Multipurpose slider mode"), 1u) << "shown: " << HeaderTipsNames(seen);
}

}  // namespace
}  // namespace journey

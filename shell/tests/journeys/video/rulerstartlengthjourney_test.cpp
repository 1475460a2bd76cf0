// A length is no place on the ruler. A project whose ruler starts at 1 h (a
// ruler offset, as Project Properties' ruler start time sets it) holds a 1 s
// generated medium of the tests' colour generator on a video track; the
// Video FX window's generator panel, opened by the event's generated-media
// command, shows the medium 1 s long (not at 1 h and 1 s), and a length of
// 3 s typed in it makes the medium 3 s long in the file File > Save writes,
// the ruler still starting at 1 h. And the stretch page of an audio event's
// Properties (its context menu's Properties): 4 s of the 8 s tone played at
// twice its rate show as 8 s before stretching and 4 s long, and 2 s typed
// as its new length make the event 2 s long at four times the rate (the
// pitch locked to the stretch, a new event's setting).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "effectsui/videofx/generatorpanel.h"
#include "mediapool/mediaprops/eventproperties.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/generatedmediaproject.h"
#include "shell/tests/journeys/harness/generatorpanelsteps.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "timeline/view/layout/timerulertext.h"

namespace journey {
namespace {

constexpr int64_t kRulerStartLengthSecond = 10000000;
constexpr int64_t kRulerStartLengthHour = 3600 * kRulerStartLengthSecond;
constexpr DWORD kRulerStartLengthReadMs = 10000;  // a saved file that reads wrong for this long holds the wrong length
constexpr int kRulerStartLengthBodyLeftOfButton = 12;  // a point of the event's body, left of its FX button
constexpr wchar_t kRulerStartLengthStripClass[] = L"UlvoFerrantInc_TrackView";


std::wstring RulerStartLengthText(QZTIMESETTINGS format, int64_t time) {
  wchar_t text[64] = {};
  QzNanoTimeToText(&format, time, text, 64);
  return text;
}

TEST(RulerStartLengthJourney, TheGeneratorPanelShowsAndReadsTheLengthWithoutTheRulersStart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"ruler start length");
  const std::wstring path = work + L"generated.tav";
  GeneratedProjectShape shape;
  shape.length = kRulerStartLengthSecond;
  shape.rulerOffset = -kRulerStartLengthHour;  // the ruler reads 1 h at the project's start
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedMediaProject(work, path, shape));
  const SavedGeneratedMedium made = ReadSavedGeneratedMedium(path);
  ASSERT_EQ(made.medium, kRulerStartLengthSecond);
  ASSERT_EQ(made.time.rulerOffset, -kRulerStartLengthHour);
  QZTIMESETTINGS plain = made.time;
  plain.rulerOffset = 0;
  const std::wstring second = RulerStartLengthText(plain, kRulerStartLengthSecond);
  ASSERT_NE(second, RulerStartLengthText(made.time, kRulerStartLengthSecond)) << "the ruler's start shows in its texts";
  const TestOfxPlugIns plugIns(L"Generators");
  ASSERT_TRUE(plugIns.Holds(L"colour.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();

  HWND panel = OpenGeneratorPanel(program);
  ASSERT_NE(panel, nullptr) << "the generated-media command showed no generator panel; " << program.Failure();
  HWND box = GetDlgItem(panel, kGenPanelLength);
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(box) == second; }))
      << "the 1 s medium shows as " << Narrow(WindowText(box)) << ", not " << Narrow(second);

  const std::wstring typed = RulerStartLengthText(plain, 3 * kRulerStartLengthSecond);
  ASSERT_TRUE(TypeIntoGeneratorBox(program, box, typed));

  const ULONGLONG before = FileWriteTime(path);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return FileWriteTime(path) != before; }))
      << "not saved; " << program.Failure();
  SavedGeneratedMedium seen;
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = ReadSavedGeneratedMedium(path);
    return seen.medium == 3 * kRulerStartLengthSecond;
  }, kRulerStartLengthReadMs)) << "the medium is saved " << seen.medium << " long (the file opens with 0x" << std::hex
                               << seen.opened << ")";
  EXPECT_EQ(seen.time.rulerOffset, -kRulerStartLengthHour) << "the ruler still starts at 1 h";
  EXPECT_EQ(WindowText(box), typed);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// An empty project saved by the program, then 4 s of the 8 s tone on an
// audio track played at twice its rate, the ruler made to start at 1 h,
// saved as `path`.
void RulerStartLengthMakeStretched(const std::wstring& work, const std::wstring& path) {
  const std::wstring made = work + L"made.tav", tone = work + L"tone8.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(L"", made));
  ASSERT_TRUE(FileExists(made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(tone.c_str(), &media)));
  ASSERT_NE(media, nullptr);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  ASSERT_NE(track, nullptr);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 4 * kRulerStartLengthSecond), S_OK);
  QZTAKE pattern{};
  pattern.length = 8 * kRulerStartLengthSecond;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  event->rate = 2.0;
  project->time.rulerOffset = -kRulerStartLengthHour;
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The saved project's first audio event: its length and rate.
struct RulerStartLengthStretch {
  int64_t length = -1;
  double rate = 0;
  HRESULT opened = E_FAIL;
};

RulerStartLengthStretch RulerStartLengthReadStretch(const std::wstring& path) {
  RulerStartLengthStretch seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type != QZTRACK_AUDIO || !track->events || track->events->count < 1) continue;
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    seen.length = event->length;
    seen.rate = event->rate;
    break;
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(RulerStartLengthJourney, EventPropertiesShowAndReadTheStretchLengthsWithoutTheRulersStart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"ruler start stretch");
  const std::wstring path = work + L"stretched.tav";
  ASSERT_NO_FATAL_FAILURE(RulerStartLengthMakeStretched(work, path));
  const RulerStartLengthStretch made = RulerStartLengthReadStretch(path);
  ASSERT_EQ(made.length, 4 * kRulerStartLengthSecond);
  ASSERT_EQ(made.rate, 2.0);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();

  // The event clicked (selected, with no time selection), its context menu
  // right-clicked on its body, and Properties chosen: the last item (after
  // it come only a fade's curves, for a click in a fade, and the items of a
  // time selection).
  HWND strip = program.FindChild(kRulerStartLengthStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{};
  ASSERT_TRUE(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }))
      << "the event shows no FX button";
  const POINT body{button.left - kRulerStartLengthBodyLeftOfButton, (button.top + button.bottom) / 2};
  POINT onScreen = body;
  ClientToScreen(strip, &onScreen);
  SetForegroundWindow(program.Frame());
  ASSERT_TRUE(program.WaitUntil([&] { return WindowFromPoint(onScreen) == strip; })) << "a window lies over the event";
  program.Click(strip, body);
  ASSERT_TRUE(OpenRightClickMenu(program, strip, body)) << "on the event";
  // The sheet, a dialog, is no box that stops the waits while it is open:
  // under load the sheet shows before its lengths and its length before the
  // typed text, and a wait that took it for a box would end there.
  program.AllowBoxes(true);
  TapKeys({VK_UP, VK_RETURN});  // Properties..., the menu's last item
  HWND sheet = nullptr, before = nullptr, length = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    sheet = FindPropertiesSheet(program);
    before = sheet ? FindControl(sheet, kEventPageLengthBefore) : nullptr;
    length = sheet ? FindControl(sheet, kEventPageNewLength) : nullptr;
    return before && length && IsWindowVisible(length) && !WindowText(length).empty();
  })) << "Properties showed no stretch lengths; " << program.Failure();
  // The sheet opened from the timeline lies on the screen, its OK in reach.
  RECT placed{}, screen{};
  GetWindowRect(sheet, &placed);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  EXPECT_TRUE(placed.left >= screen.left && placed.top >= screen.top && placed.right <= screen.right &&
              placed.bottom <= screen.bottom)
      << "the sheet lies at " << placed.left << "," << placed.top << " to " << placed.right << "," << placed.bottom;
  EXPECT_EQ(WindowText(before), L"00:00:08:00");
  EXPECT_EQ(WindowText(length), L"00:00:04:00");

  RECT r{};
  GetClientRect(length, &r);
  program.Click(length, POINT{r.right / 2, r.bottom / 2});
  TypeOverField(L"00:00:02:00");
  ASSERT_TRUE(program.WaitUntil([&] { return WindowText(length) == L"00:00:02:00"; })) << Narrow(WindowText(length));
  HWND ok = GetDlgItem(sheet, IDOK);
  ASSERT_NE(ok, nullptr);
  GetClientRect(ok, &r);
  program.Click(ok, POINT{r.right / 2, r.bottom / 2});
  const bool closed = program.WaitUntil([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); });
  program.AllowBoxes(false);
  ASSERT_TRUE(closed) << "the sheet stayed after OK; " << program.Failure();

  const ULONGLONG saved = FileWriteTime(path);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return FileWriteTime(path) != saved; })) << "not saved; " << program.Failure();
  RulerStartLengthStretch seen;
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = RulerStartLengthReadStretch(path);
    return seen.length == 2 * kRulerStartLengthSecond && seen.rate == 4.0;
  }, kRulerStartLengthReadMs)) << "the event is saved " << seen.length << " long at rate " << seen.rate
                               << " (the file opens with 0x" << std::hex << seen.opened << ")";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey

// The surround panner says which bus it pans: tavro.exe opens a tone's
// project with a 5.1 master and a bus that feeds it; a double click on the
// pan square of the bus's mixer strip opens the panner on the bus, and the
// panner's header shows the bus's icon at its left (a filled square with
// the bus's letter in white), as the program reads its window back. The
// panner's toolbar then turns LFE only on and off again: the bus goes back to
// the speakers the new-bus speakers preference names (stored as the front
// pair and rears, no centre), not the tracks' preference, and the panner's
// next-pan-type key (T, as the pan area gets it)
// gives the bus the next pan type, which the saved project keeps.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/surroundbusproject.h"
#include "shell/tests/journeys/harness/surroundpannerwindow.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "audio/projectmixer.h"

namespace journey {
namespace pannerheader {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr int kMarkColumns = 40;  // the header's left part, where the mark sits
constexpr int kSmallestMark = 12;
constexpr wchar_t kStoredBusSpeakers[] = L"10645";
constexpr wchar_t kStoredTrackSpeakers[] = L"10640";
constexpr DWORD kNoCentre = 0x33;           // front pair and rears
constexpr DWORD kEverySpeakerButLfe = 0x37;
constexpr uint32_t kSpeakerBits = 0x3F;
constexpr int32_t kNextPanType = 1;  // after the first, which the bus was made with

// The speakers of bus 1 of the project saved as `path`, or ~0u, and its pan type.
uint32_t SavedBusSpeakers(const std::wstring& path, int32_t* panType) {
  HostMixerForEdits host;
  if (!host.Up()) return ~0u;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return ~0u;
  uint32_t speakers = ~0u;
  if (SUCCEEDED(HostMixer_TakeProject(project, nullptr)) &&
      (project->audioProps->channels || Project_BuildChannelLists(project, 0) == S_OK)) {
    if (MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1)) {
      speakers = uint32_t(bus->GetPan().mode) & kSpeakerBits;
      *panType = bus->Controls().panType;
    }
  }
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return speakers;
}


// The middle of the bus's pan square in the mixer's pane: the bus's strip is
// the last, its fader the rightmost.
POINT BusPanSquare(const std::vector<HWND>& faders, HWND* pane) {
  HWND last = faders.front();
  RECT lastRect{};
  for (HWND fader : faders) {
    RECT r{};
    GetWindowRect(fader, &r);
    if (r.right > lastRect.right) {
      lastRect = r;
      last = fader;
    }
  }
  return MixerPanSquare(last, pane);
}

// The mark at the header's left: the box of the colour (not the header's
// face, not white) that fills most of that part, and the white inside it.
struct Mark {
  RECT box{};
  size_t filled = 0, white = 0;
};

Mark FindMark(const Picture& p, int headerHeight) {
  const int columns = std::min(kMarkColumns, p.width);
  std::map<uint32_t, size_t> counts;
  for (int y = 0; y < headerHeight; ++y)
    for (int x = 0; x < columns; ++x) ++counts[p.pixels[size_t(y) * size_t(p.width) + size_t(x)]];
  // The face: the header's commonest colour right of the mark.
  std::map<uint32_t, size_t> right;
  for (int y = 0; y < headerHeight; ++y)
    for (int x = columns; x < p.width; ++x) ++right[p.pixels[size_t(y) * size_t(p.width) + size_t(x)]];
  uint32_t face = 0;
  size_t most = 0;
  for (const auto& [colour, n] : right)
    if (n > most) most = n, face = colour;
  Mark mark;
  uint32_t colour = face;
  most = 0;
  for (const auto& [c, n] : counts)
    if (c != face && c != kWhite && n > most) most = n, colour = c;
  if (colour == face) return mark;
  const RECT part{0, 0, columns, headerHeight};
  mark.box = BoxIn(p, part, colour);
  mark.filled = CountIn(p, mark.box, colour);
  mark.white = CountIn(p, mark.box, kWhite);
  return mark;
}

TEST(PannerHeaderJourney, ADoubleClickOnABussPanSquareOpensThePannerWithTheBussIcon) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PannerHeader");
  const std::wstring tone = work + L"tone8.wav", made = work + L"made.tav", surround = work + L"surround.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  const std::vector<HRESULT> steps = MakeSurroundBusProject(made, surround, 1);
  for (size_t i = 0; i < steps.size(); ++i)
    ASSERT_TRUE(SUCCEEDED(steps[i])) << "a 5.1 master and a bus, saved: step " << i << ", 0x" << std::hex << steps[i];
  ASSERT_GE(steps.size(), 4u);

  const StoreSnapshot snapshot;  // every stored value put back afterwards
  StoreNumber(kStoredBusSpeakers, kNoCentre);
  StoreNumber(kStoredTrackSpeakers, kEverySpeakerButLfe);
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(surround))) << program.Failure();
  const bool mixerWasOpen = !MixerFaders(program).empty();
  if (!mixerWasOpen) program.PressKeys({VK_MENU, '3'});
  std::vector<HWND> faders;
  // The master's faders and the bus's, once their number stays the same.
  size_t count = 0;
  DWORD since = GetTickCount();
  ASSERT_STEP(program.WaitUntil([&] {
    faders = MixerFaders(program);
    if (faders.size() != count) {
      count = faders.size();
      since = GetTickCount();
    }
    return count > 1 && GetTickCount() - since >= 1500;
  }),
              program);

  HWND pane = nullptr;
  const POINT square = BusPanSquare(faders, &pane);
  ASSERT_NE(nullptr, pane);
  program.DoubleClick(pane, square);

  HWND panner = nullptr, pan = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    panner = ShownSurroundPanner(program);
    pan = SurroundPannerPanArea(panner);
    return pan != nullptr;
  }),
              program)
      << "the panner shows no pan area for the bus";
  // The header runs from the window's top to its pan area.
  RECT area{};
  GetWindowRect(pan, &area);
  POINT top{area.left, area.top};
  ScreenToClient(panner, &top);
  const int header = top.y - 1;  // above the header's bottom line
  ASSERT_GT(header, kSmallestMark);

  Picture picture;
  Mark mark;
  const bool shown = ReadWindowUntil(program, panner, [&](const Picture& p) {
    mark = FindMark(p, header);
    return mark.filled > 0;
  }, &picture);
  ASSERT_TRUE(shown) << "the header shows no mark";
  const long side = mark.box.right - mark.box.left;
  EXPECT_GE(side, kSmallestMark);
  EXPECT_EQ(side, mark.box.bottom - mark.box.top) << "a square";
  EXPECT_LT(mark.box.left, 8) << "at the header's left";
  EXPECT_GT(mark.white, 0u) << "with the bus's letter in white";
  EXPECT_GT(long(mark.filled + mark.white), side * side * 3 / 4) << "filled";

  // LFE only on and off from the panner's toolbar, the next pan type from
  // its key, then the project saved.
  SendMessageW(panner, WM_COMMAND, CMD_PANNER_LFE_OFF, 0);
  SendMessageW(panner, WM_COMMAND, CMD_PANNER_LFE_ON, 0);
  SendMessageW(pan, WM_KEYDOWN, 'T', 1);  // the key as the pan area, which has the panner's keys, gets it
  SendMessageW(pan, WM_KEYUP, 'T', LPARAM(0xC0000001u));
  const std::wstring toggled = work + L"toggled.tav";
  ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(toggled)), program);
  int32_t panType = -1;
  EXPECT_EQ(SavedBusSpeakers(toggled, &panType), kNoCentre) << "the bus takes the new-bus speakers preference again";
  EXPECT_EQ(panType, kNextPanType) << "the saved bus keeps the pan type the key gave it";

  // The View menu's items close the panner and the mixer again: the
  // journeys after this one start with the windows this one found.
  PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_SURROUND_PANNER, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return ShownSurroundPanner(program) == nullptr; }))
      << program.Failure();
  if (!mixerWasOpen) {
    PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_MIXER, 0);
    EXPECT_TRUE(program.WaitUntil([&] { return MixerFaders(program).empty(); })) << program.Failure();
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace pannerheader
}  // namespace journey

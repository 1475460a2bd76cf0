// Several video plug-ins dragged out of the plug-in explorer at once and let
// go on a video event: the event's chain takes the effects among them, in
// order and as many as it has room for (32), as one undo step without a
// box; the transition and the generator among them go into no chain (a drag
// that starts with a generator is judged by the plug-in after it). What
// the user gets is checked in the Video Preview's frame (the ramp inverted
// by the odd count of inverts) and in the project saved after each step;
// last, the project is opened where the inverts' plug-in is not installed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kMixedDropStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kMixedDropInvertId[] = L"{Plume:net.tavro.test.invert}";
constexpr wchar_t kMixedDropWipeId[] = L"{Plume:net.tavro.test.wipe}";
constexpr wchar_t kMixedDropColourId[] = L"{Plume:net.tavro.test.colour}";
constexpr wchar_t kMixedDropInvertName[] = L"net.tavro.test.invert";  // what a box names it by
constexpr double kMixedDropInvertedBelowDb = 15.0;  // the inverted ramp against the plain one
constexpr int kMixedDropBodyLeftOfButton = 12;      // a point of the event's body, left of its FX button
constexpr int kMixedDropChainLimit = 32;            // the effects one chain holds at most
constexpr DWORD kMixedDropRefusalWaitMs = 5000;     // a refused drag is let go after this

struct Dropped {
  const wchar_t* id;
  const wchar_t* name;
  int32_t kind;
};

// The plug-in explorer's drag of the records, in order.
IDataObject* MixedDrag(const std::vector<Dropped>& records) {
  PlugInDrag drag;
  for (const Dropped& d : records) {
    PlugInDragItem item{};
    item.record.kind = kPlugInDragPlugIn;
    item.record.flags = kPlugInDragVideo;
    item.record.plugInClass = d.kind;
    item.record.memberOf = -1;
    lstrcpynW(item.record.idString, d.id, kPlugInDragTextChars);
    lstrcpynW(item.record.name, d.name, kPlugInDragTextChars);
    drag.items.push_back(item);
  }
  return PlugInDrag_CreateDataObject(drag);
}

// The effects of the saved project's first video event: its chain and its
// two edges' transition chains.
struct SavedChains {
  int effects = -1, edges = -1;
};
SavedChains ChainsOf(const std::wstring& project) {
  SavedChains seen;
  const JourneyPlugIns plugIns;
  QZPROJECT* opened = nullptr;
  if (!plugIns.ok || FAILED(Project_OpenFromPath(project.c_str(), &opened, FALSE)) || !opened) return seen;
  if (QZTRACK* track = FirstVideoTrack(opened); track && track->events && track->events->count > 0) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    seen.effects = VideoEffectChain_Count(event->video.fxChain);
    seen.edges = VideoEffectChain_Count(event->video.fadeInChain) + VideoEffectChain_Count(event->video.fadeOutChain);
  }
  Project_Destroy(opened, TRUE, FALSE);
  return seen;
}

TEST(MixedFxDropJourney, EffectsDroppedWithATransitionAndAGeneratorFillTheEventsChainAloneAndOnlyAsFarAsItHolds) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestOfxPlugIns plugIns;
  ASSERT_TRUE(plugIns.Holds(L"invert.ofx") && plugIns.Holds(L"wipe.ofx")) << Narrow(plugIns.Folder());
  const std::wstring work = WorkFolder(L"MixedFxDrop");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(L"\"" + MediaFolder() + L"ramp.png\"", made));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + made + L"\"")) << program.Failure();
  program.PressKeys({VK_HOME});
  CursorFrameWatch frame;
  ASSERT_STEP(frame.Keep(program), program);
  auto shows = [&](bool inverted) { return frame.Shows(program, inverted, kMixedDropInvertedBelowDb); };
  auto saved = [&] {
    const ULONGLONG before = WriteTime(made);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
    EXPECT_TRUE(program.WaitUntil([&] { return WriteTime(made) != before && Readable(made); })) << program.Failure();
    return ChainsOf(made);
  };

  HWND strip = program.FindChild(kMixedDropStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the event's FX button
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT body{button.left - kMixedDropBodyLeftOfButton, (button.top + button.bottom) / 2};
  const Dropped invert{kMixedDropInvertId, L"Invert", kVideoFxKindEffect};
  const Dropped wipe{kMixedDropWipeId, L"Soft Wipe", kVideoFxKindTransition};
  const Dropped colour{kMixedDropColourId, L"Colour", kVideoFxKindGenerator};

  // Three inverts with a transition and a generator between them: the event
  // has no neighbour for the transition, and neither goes into the chain.
  IDataObject* mixed = MixedDrag({invert, wipe, invert, colour, invert});
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(program.DropData(strip, body, mixed), S_OK) << program.Failure();
  mixed->Release();
  ASSERT_STEP(shows(true), program) << "three inverts on the event did not invert the picture";
  SavedChains chains = saved();
  EXPECT_EQ(chains.effects, 3) << "the event's chain holds the inverts only";
  EXPECT_EQ(chains.edges, 0) << "the wipe found no edge to go to";

  // Thirty more on the chain of three: the first 29 go in, the last is left
  // out without a box, all in one step that one Edit > Undo takes back.
  IDataObject* many = MixedDrag(std::vector<Dropped>(30, invert));
  ASSERT_NE(many, nullptr);
  EXPECT_EQ(program.DropData(strip, body, many), S_OK) << program.Failure();
  many->Release();
  ASSERT_STEP(program.WaitUntil([&] { return saved().effects == kMixedDropChainLimit; }), program)
      << "the chain was not filled to its limit";
  ASSERT_STEP(shows(false), program) << "32 inverts show the plain ramp";
  EXPECT_TRUE(program.Failure().empty()) << "a box came: " << program.Failure();
  const size_t beforeUndo = program.Notices().size();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitForStatus(L"Idle", beforeUndo), program);
  ASSERT_STEP(shows(true), program) << "Edit > Undo did not take back the whole drop";
  EXPECT_EQ(saved().effects, 3) << "after Edit > Undo";

  // A drag that starts with the generator is judged by the effect after it:
  // the invert goes in (four: the plain ramp), the generator nowhere.
  IDataObject* generatorFirst = MixedDrag({colour, invert});
  ASSERT_NE(generatorFirst, nullptr);
  EXPECT_EQ(program.DropData(strip, body, generatorFirst), S_OK) << program.Failure();
  generatorFirst->Release();
  ASSERT_STEP(shows(false), program) << "the invert after the generator did not go on the event";
  chains = saved();
  EXPECT_EQ(chains.effects, 4) << "the invert after the generator";
  EXPECT_EQ(chains.edges, 0);

  // The generator alone has no chain to go to: the event refuses the drag.
  IDataObject* generatorOnly = MixedDrag({colour});
  ASSERT_NE(generatorOnly, nullptr);
  EXPECT_EQ(program.DropData(strip, body, generatorOnly, kMixedDropRefusalWaitMs), S_FALSE)
      << "the event took a generator alone";
  generatorOnly->Release();
  EXPECT_EQ(saved().effects, 4) << "a refused generator changed the event's chain";
  EXPECT_TRUE(program.Failure().empty()) << "a box came: " << program.Failure();

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  // The saved inverts' plug-in gone (only the generators installed): the
  // project opens with a box that names the effect it could not make, and
  // the event shows its picture without it.
  {
    const TestOfxPlugIns generatorsOnly(L"Generators");
    ASSERT_FALSE(generatorsOnly.Holds(L"invert.ofx"));
    RunningProgram reopened;
    reopened.AllowBoxes(true);
    ASSERT_TRUE(reopened.Start(L"\"" + made + L"\"")) << reopened.Failure();
    HWND box = nullptr;
    std::wstring text;
    ASSERT_STEP(reopened.WaitUntil([&] {
      box = reopened.OpenBox();
      text = box ? reopened.BoxText(box) : L"";
      return text.find(kMixedDropInvertName) != std::wstring::npos;
    }), reopened) << "no box named the missing effect; last box: " << Narrow(text);
    reopened.ClickBoxButton(box, IDOK);
    ASSERT_STEP(reopened.WaitUntil([&] { return reopened.OpenBox() == nullptr; }), reopened);
    reopened.AllowBoxes(false);
    ASSERT_STEP(reopened.WaitForStatus(L"Idle"), reopened);
    reopened.PressKeys({VK_HOME});
    CursorFrameWatch plain;
    ASSERT_STEP(plain.Keep(reopened), reopened);
    ASSERT_STEP(plain.Shows(reopened, false, kMixedDropInvertedBelowDb), reopened)
        << "the event without its effect did not show the plain ramp";
    reopened.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(reopened.Close(), 0u) << reopened.Failure();
  }
  DeleteFileW(made.c_str());
}

}  // namespace
}  // namespace journey

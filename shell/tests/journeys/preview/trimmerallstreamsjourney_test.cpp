// A four-channel file added from the Trimmer, end to end through tavro.exe,
// with the Trimmer menu's Use All Streams and Channels on and off: on, A
// puts every channel of the file on the timeline (an event for each channel
// group, all at the cursor over the Trimmer's selection); off, the row's own
// pair alone. The project saved from the command line holds the events, and
// the switch picked from the menu is stored for the next start.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kUseAllStreamsValue[] = L"11063";
// "Last open project": with "Open previous project on startup" on (its
// default) each start would reopen the project the start before saved.
constexpr wchar_t kLastOpenProject[] = L"10006";
constexpr int kFileChannels = 4;
constexpr int kRowChannels = 2;  // the Trimmer's row plays the first pair
// The menu's place of Use All Streams and Channels (after the three adds and
// Overwrite), which has no key of its own.
constexpr int kUseAllStreamsItem = 4;

// Four sine tones, one a channel, made by sox.
DWORD MakeFourChannelTone(const std::wstring& path, const std::wstring& work) {
  return RunHostProgram("sox", {"-n", "-r", "48000", "-b", "16", "-c", std::to_string(kFileChannels), UnixPath(path),
                                "synth", "2", "sine", "440", "sine", "550", "sine", "660", "sine", "770", "vol",
                                "0.25"},
                        work);
}

std::string Describe(const ProjectSeen& seen) {
  std::string text = std::to_string(seen.trackCount) + " tracks, events:";
  for (const EventSeen& e : seen.events)
    text += " [track " + std::to_string(e.trackIndex) + " type " + std::to_string(e.trackType) + " at " +
            std::to_string(e.start) + " for " + std::to_string(e.length) + " from " + std::to_string(e.mediaOffset) +
            ", " + std::to_string(e.takeChannels) + " channels of " + Narrow(e.mediaPath) + "]";
  return text;
}

// The Trimmer's menu right-clicked on the strip and its switch chosen with
// the arrow keys (the first Down lights the first item).
bool PickUseAllStreams(RunningProgram& program, HWND strip) {
  RECT r{};
  GetClientRect(strip, &r);
  const POINT at{r.right / 2, r.bottom / 2};
  if (!program.WaitUntil([&] {
        if (PopupMenuUp()) return true;
        program.RightClick(strip, at);
        return program.WaitUntil(PopupMenuUp, 3000);
      }))
    return false;
  for (int i = 0; i <= kUseAllStreamsItem; ++i) TapKeys({VK_DOWN});
  TapKeys({VK_RETURN});
  return program.WaitUntil([] { return !PopupMenuUp(); });
}

// The program started with the file in the Trimmer; the switch picked when
// asked; a selection dragged across the strip's middle and A pressed; the
// project saved and the program ended. The 5.1 offer is answered No.
void AddFromTrimmer(const std::wstring& tone, const std::wstring& saved, bool pickSwitch) {
  DeleteStored(kLastOpenProject);  // each start begins with a new project
  RunningProgram program;
  bool offered = false;
  program.AnswerBoxes([&](const std::wstring& text) {
    if (text.find(L"5.1") != std::wstring::npos) {
      offered = true;
      return IDNO;
    }
    return text.find(L"Save") != std::wstring::npos ? IDNO : 0;
  });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = ShowTrimmerWithFile(program, tone);
  ASSERT_NE(strip, nullptr) << "the file is not in the Trimmer; " << program.Failure();
  if (pickSwitch) ASSERT_STEP(PickUseAllStreams(program, strip), program) << "no menu on the Trimmer's strip";
  RECT r{};
  GetClientRect(strip, &r);
  program.Drag(strip, POINT{r.right / 3, r.bottom / 2}, POINT{r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
  program.PressKeysHere({'A'});
  // The add offers the switch to 5.1 (the file has more channels than the
  // project plays) and goes on once it is answered; the keys go back to the
  // strip with a click. Keys are taken in order: once the start box's editor
  // (Ctrl+G) is up, the add is over; Escape closes it.
  ASSERT_STEP(program.WaitUntil([&] { return offered && !program.OpenBox(); }), program) << "no 5.1 offer";
  program.Click(strip, POINT{r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
  program.PressKeysHere({VK_CONTROL, 'G'});
  HWND edit = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (edit = FindWindowExW(strip, nullptr, L"Edit", nullptr)) != nullptr; }),
              program)
      << "no start box editor";
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(edit); }), program);
  EXPECT_EQ(program.HandOver(L"-SAVEAS:\"" + saved + L"\" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

TEST(TrimmerAllStreamsJourney, UseAllStreamsPutsEveryChannelOfAFourChannelFileOnTheTimeline) {
  // The switch it stores, the last project it forgets before each start and
  // whatever else its three runs leave in the store are put back at the end.
  const StoreSnapshot store;
  DeleteStored(kUseAllStreamsValue);  // a user's first start: the switch never picked
  const struct {
    const char* name;
    bool pickSwitch;  // from the menu in this start (the stored switch otherwise)
    bool severalEvents;
    int channels;
  } cases[] = {
      {"a user's first start: the row's pair", false, false, kRowChannels},
      {"the switch picked on", true, true, kFileChannels},
      {"the switch kept from the last start", false, true, kFileChannels},
  };
  for (const auto& c : cases) {
    const std::wstring work = WorkFolder(L"TrimmerAllStreams" + std::to_wstring(&c - cases));
    const std::wstring tone = work + L"four.wav", saved = work + L"added.tav";
    ASSERT_EQ(MakeFourChannelTone(tone, work), 0u) << "sox made no four-channel file";
    ASSERT_NO_FATAL_FAILURE(AddFromTrimmer(tone, saved, c.pickSwitch)) << c.name;
    const ProjectSeen seen = ReadProject(saved);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << c.name << ": the saved project does not open";
    // This case's file (each has its own folder) tells its events apart, as
    // a project reopened from the start before would hold that start's too.
    std::vector<EventSeen> added;
    for (const EventSeen& e : seen.events)
      if (_wcsicmp(e.mediaPath.c_str(), tone.c_str()) == 0) added.push_back(e);
    ASSERT_FALSE(added.empty()) << c.name << ": nothing added; " << Describe(seen);
    int channels = 0;
    const EventSeen& first = added.front();
    for (const EventSeen& e : added) {
      EXPECT_EQ(e.trackType, QZTRACK_AUDIO) << c.name << ": " << Describe(seen);
      EXPECT_EQ(e.start, first.start) << c.name << ": " << Describe(seen);
      EXPECT_EQ(e.length, first.length) << c.name << ": " << Describe(seen);
      EXPECT_EQ(e.mediaOffset, first.mediaOffset) << c.name << ": " << Describe(seen);
      channels += e.takeChannels;
    }
    EXPECT_GT(first.length, 0) << c.name;
    EXPECT_GT(first.mediaOffset, 0) << c.name << ": the selection starts a third into the strip";
    EXPECT_EQ(added.size() > 1, c.severalEvents) << c.name << ": " << Describe(seen);
    EXPECT_EQ(channels, c.channels) << c.name << ": " << Describe(seen);
  }
  EXPECT_EQ(StoredNumber(kUseAllStreamsValue), 1) << "the switch picked on is stored";
}

}  // namespace
}  // namespace journey

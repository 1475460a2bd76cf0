// The keyframe lane of a video track as a user reads it in tavro.exe: a
// project whose video track's own motion has Position keyframes at the
// event's start, half a second in and past the event's end shows the
// track's collapsed keyframe lane at the foot of its row; the pointer
// resting on a keyframe, under the event or not, shows a tooltip that names
// the row and the keyframe's time ("Position at ..."), a different time for
// each keyframe; at the start, where every row of the motion has a keyframe,
// it names them all; resting on the lane between keyframes shows none.
// View > Track Keyframes (by a key of the user's key map) hides the lane, and
// the settings keep it hidden.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keptkeymapfile.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace keyframelanetip {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kLaneTipStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kLaneTipOpenLast[] = L"10004";
constexpr wchar_t kLaneTipShownKeyframes[] = L"10562";  // View > Track Keyframes is its bit 1
constexpr long kLaneTipTrackKeyframesBit = 0x2;
// The user's key map gives View > Track Keyframes a key of its own.
const char kLaneTipKeyMap[] =
    "[QzKeyMap]\r\nName=Journey Keyframe Lane Keys\r\n"
    "[Global]\r\nView.Envelope.TrackKeyframes=Ctrl+Shift+F12\r\n";
constexpr wchar_t kLaneTipClip[] = L"blend_below.dv";  // a second of still DV
constexpr LONG kLaneTipFirstEventBox = 0x20000;       // the event area's box of the first event
constexpr int64_t kLaneTipSecond = 10000000;
constexpr int64_t kLaneTipLater = kLaneTipSecond / 2;  // the second keyframe, half a second in
constexpr int64_t kLaneTipAlone = 2 * kLaneTipSecond;  // the third, under no event
constexpr int kLaneTipProbeRows = 30;                  // how far up from the row's foot the lane may lie
constexpr int kLaneTipProbeStep = 3;
constexpr int kLaneTipGlyphReach = 4;  // pixels round a keyframe's glyph centre
constexpr DWORD kLaneTipRestMs = 1200;  // a rest: the system's hover delay is 500 ms
constexpr int kLaneTipAttempts = 3;     // scans for the lane, each resting twice the one before
constexpr wchar_t kLaneTipPositionAt[] = L"Position at ";
// At 0 every row of the track's motion has a keyframe: the collapsed lane names them all.
constexpr wchar_t kLaneTipAllRowsAt[] = L"Position, 2D Shadow, 2D Glow at ";


// The motion services the program installs, for the time this process
// writes a project's track motion.
class LaneTipMotionServices {
 public:
  LaneTipMotionServices() {
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
  }
  ~LaneTipMotionServices() {
    ModelServices_SetTrackMotion(nullptr);
    ModelServices_SetMotionData(nullptr);
  }
};

// The video track's own motion gets Position keyframes at 0, half a second
// and two seconds (past the event's end).
HRESULT LaneTipAddMotion(const std::wstring& path) {
  const LaneTipMotionServices services;
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(hr)) return hr;
  QZTRACK* video = nullptr;
  for (int i = 0; project->tracks && i < project->tracks->count && !video; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type == QZTRACK_VIDEO) video = track;
  }
  hr = video ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) {
    auto* set = new TrackMotionData{};
    hr = TrackMotion_Init(set, video, TrackMotion_ProjectAspect(project), FALSE, TRUE);
    video->video.blocks[0].motion = set;
    tBOUNDINGEDITBOX box;
    TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, FALSE, project);
    box.size.x /= 2, box.size.y /= 2;
    for (int64_t time : {int64_t{0}, kLaneTipLater, kLaneTipAlone})
      if (SUCCEEDED(hr) && TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, time, &box, FALSE) < 0) hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return hr;
}

TEST(KeyframeLaneTipJourney, RestingOnAKeyframeOfTheLaneNamesItsRowAndTime) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kLaneTipOpenLast, 0);
  StoreNumber(kLaneTipShownKeyframes, 0x3);
  const KeptKeyMapFile keyMap;
  ASSERT_TRUE(keyMap.Write(kLaneTipKeyMap));
  const std::wstring work = WorkFolder(L"keyframe lane tip");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kLaneTipClip).c_str(), clip.c_str(), FALSE)) << Narrow(clip);
  const std::wstring saved = work + L"lanetip.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_EQ(LaneTipAddMotion(saved), S_OK);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kLaneTipStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});
  RECT box{kLaneTipFirstEventBox, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] {
                box = RECT{kLaneTipFirstEventBox, 0, 0, 0};
                return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box);
              }),
              program)
      << "the clip's event is not shown";
  ASSERT_GT(box.right, box.left);
  // The keyframes' places: the event spans its second from start to end.
  const int pixelsPerSecond = box.right - box.left;
  auto xOf = [&](int64_t time) { return box.left + static_cast<int>(pixelsPerSecond * time / kLaneTipSecond); };
  const int firstX = box.left + 1, laterX = xOf(kLaneTipLater), aloneX = xOf(kLaneTipAlone);

  // The lane lies at the foot of the track's row: up from the row's bottom
  // until the pointer on the keyframe under no event shows its tip.
  // The pointer leaves for the ruler before each rest until no tip shows (a
  // tip hides on its own time, late on a busy machine), so that each rest
  // reads its own tip and never the one of the place before.
  const POINT away{laterX, 2};
  auto leave = [&] {
    program.MoveMouse(strip, away);
    return program.WaitUntil([&] { return ShownToolTip(program) == nullptr; });
  };
  // A tip that should show is waited for until it does, with the text it
  // should start with: a busy machine shows it late, or shows the text a
  // moment after the window.
  auto tipStartingWith = [&](POINT at, const wchar_t* prefix) {
    std::wstring text;
    if (!leave()) return std::wstring(L"(the tip before did not hide)");
    program.MoveMouse(strip, at);
    program.WaitUntil([&] { return (text = ShownToolTipText(program)).rfind(prefix, 0) == 0; });
    return text;
  };
  // Where no tip should show, the pointer rests the hover delay and more.
  auto restWhereNoTipShows = [&](POINT at) {
    if (!leave()) return std::wstring(L"(the tip before did not hide)");
    return RestAndReadToolTip(program, strip, at, kLaneTipRestMs);
  };

  // The lane lies at the foot of the track's row: up from the row's bottom
  // until the pointer on the keyframe under no event shows its tip. Rows off
  // the lane show no tip, so each is a rest; a scan that finds none is made
  // again with a longer rest, for a machine too busy to show a tip in time.
  int laneY = -1;
  std::wstring alone;
  DWORD rest = kLaneTipRestMs;
  for (int scan = 0; scan < kLaneTipAttempts && laneY < 0; ++scan, rest *= 2) {
    for (int y = box.bottom - 1; y > box.bottom - kLaneTipProbeRows && laneY < 0; y -= kLaneTipProbeStep) {
      if (!leave()) continue;
      alone = RestAndReadToolTip(program, strip, POINT{aloneX, y}, rest);
      if (alone.rfind(kLaneTipPositionAt, 0) == 0) laneY = y;
    }
  }
  ASSERT_GE(laneY, 0) << "no tip named the keyframe at the row's foot; last seen: " << Narrow(alone);
  alone = tipStartingWith(POINT{aloneX, laneY}, kLaneTipPositionAt);
  EXPECT_GT(alone.size(), std::wstring(kLaneTipPositionAt).size()) << "the tip gives no time: " << Narrow(alone);

  // The keyframes under the event are the lane's too, each with its time;
  // between them the lane shows no keyframe's tip.
  const std::wstring later = tipStartingWith(POINT{laterX, laneY}, kLaneTipPositionAt);
  EXPECT_EQ(later.rfind(kLaneTipPositionAt, 0), 0u) << Narrow(later);
  const std::wstring first = tipStartingWith(POINT{firstX, laneY}, kLaneTipAllRowsAt);
  EXPECT_EQ(first.rfind(kLaneTipAllRowsAt, 0), 0u) << Narrow(first);
  const std::wstring between = restWhereNoTipShows(POINT{(laterX + aloneX) / 2, laneY});
  EXPECT_EQ(between.find(kLaneTipPositionAt), std::wstring::npos) << Narrow(between);
  EXPECT_NE(later, alone) << "two keyframes' tips give the same time";

  // View > Track Keyframes by its key hides the lane: resting where the
  // keyframe past the event showed gives no tip, and the choice is stored.
  ASSERT_TRUE(leave()) << "a tip still shows on the ruler";
  RECT glyph{aloneX - kLaneTipGlyphReach, laneY - kLaneTipGlyphReach, aloneX + kLaneTipGlyphReach,
             laneY + kLaneTipGlyphReach};
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&glyph), 2);
  const std::vector<uint32_t> glyphShown = program.AskFramePart(glyph);
  ASSERT_FALSE(glyphShown.empty()) << program.Failure();
  program.PressKeys({VK_CONTROL, VK_SHIFT, VK_F12});
  EXPECT_TRUE(program.WaitUntil([&] {
    const std::vector<uint32_t> now = program.AskFramePart(glyph);
    return !now.empty() && now != glyphShown;
  })) << "the keyframe past the event is still drawn";
  const std::wstring hidden = restWhereNoTipShows(POINT{aloneX, laneY});
  EXPECT_EQ(hidden.find(kLaneTipPositionAt), std::wstring::npos) << "the hidden lane still names " << Narrow(hidden);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kLaneTipShownKeyframes) & kLaneTipTrackKeyframesBit, 0) << "View > Track Keyframes was not kept off";
  DeleteFileW(saved.c_str());
  DeleteFileW(clip.c_str());
}

}  // namespace
}  // namespace keyframelanetip
}  // namespace journey

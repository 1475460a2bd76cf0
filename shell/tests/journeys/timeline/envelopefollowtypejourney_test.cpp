// How a track's volume points follow a dragged sound, by the stored
// "Envelope Follow Type" with Lock Envelopes to Events on: the first of two
// tones on a track (0 to 2 s, the other at 6 s) is dragged to the right with
// the mouse over points at 0.5 s (under it), 2.25 s (in the empty place just
// after it) and 6.5 s (under the other tone). Type 0 moves the point under
// the tone and clears the whole span the tone lands on, so the point after it
// goes; type 1 clears only the span the moved points cover, so it stays;
// type 2 takes the empty place beside the tone along up to "Envelope Follow
// Snap Min" (1 s here), so the point after the tone moves with it. The saved
// project holds the points each way. Typed on the Preferences' Internal page
// (its "Envelope Follow Type" row), the type counts from the next drag and is
// kept.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tonetracks.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace envelopefollowtype {
namespace {

constexpr wchar_t kFollowStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kFollowSnapping[] = L"10192";    // Options > Enable Snapping
constexpr wchar_t kFollowSnapWidth[] = L"10150";   // "Snap Width (in pixels)"
constexpr wchar_t kFollowAutoRipple[] = L"10626";  // the Auto Ripple button
constexpr wchar_t kFollowLockPoints[] = L"10386";  // Options > Lock Envelopes to Events
constexpr wchar_t kFollowOpenLast[] = L"10004";
constexpr wchar_t kFollowType[] = L"11421";        // "Envelope Follow Type"
constexpr wchar_t kFollowSnapMin[] = L"11422";     // "Envelope Follow Snap Min"
constexpr int64_t kFollowOtherToneAt = 6 * kSecond;
constexpr int64_t kFollowToneEnd = 2 * kSecond;  // the tone lasts two seconds
constexpr int64_t kFollowUnderTone = kSecond / 2;
constexpr int64_t kFollowAfterTone = kFollowToneEnd + kSecond / 4;
constexpr int64_t kFollowUnderOtherTone = kFollowOtherToneAt + kSecond / 2;
constexpr int64_t kFollowReach = kSecond;  // "Envelope Follow Snap Min" of the journey
constexpr int kFollowRightPixels = 40;
constexpr int kFollowLeftOfTheButton = 30;  // the press on the tone's body, left of its FX button
constexpr int kFollowBelowTheButton = 4;

// The tone at 0 and again at 6 s on the first track (a copy on a second
// track), volume points at 0, under the first tone, just after it and under
// the second.
HRESULT FollowMakeTrack(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(hr)) return hr;
  QZEVENT *again = nullptr, *copy = nullptr;
  hr = MakeToneTracks(project, kFollowOtherToneAt, kFollowOtherToneAt, &again, &copy);
  QZTRACK* first = Project_GetTrackAt(project, 0);
  if (SUCCEEDED(hr)) {
    EnvelopeList_Clear(&first->envelopes);
    const int64_t times[] = {0, kFollowUnderTone, kFollowAfterTone, kFollowUnderOtherTone};
    tQZENVELOPE_PT points[4]{};
    for (int i = 0; i < 4; ++i) points[i] = tQZENVELOPE_PT{times[i], 0.5f + 0.25f * static_cast<float>(i), kCurveLinear};
    hr = EnvelopeList_Add(&first->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 4, points);
  }
  if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return hr;
}

std::vector<int64_t> FollowTimes(const ProjectSeen& seen) {
  std::vector<int64_t> times;
  if (!seen.tracks.empty())
    for (const PointSeen& p : seen.tracks[0].volumePoints) times.push_back(p.time);
  return times;
}

std::string FollowDescribe(const std::vector<int64_t>& times) {
  std::string text;
  for (int64_t t : times) text += " " + std::to_string(t);
  return text;
}

TEST(EnvelopeFollowTypeJourney, TheStoredFollowTypeChoosesWhichPointsADraggedSoundTakesAlong) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  enum class After { kDropped, kKept, kMoved };  // what becomes of the point just after the tone
  const struct {
    const char* name;
    DWORD followType;
    After after;
    bool typed;  // typed on the Internal page in the running program, not stored before it
  } cases[] = {
      {"type 0: whole spans, the span landed on cleared", 0, After::kDropped, false},
      {"type 1: only the covered span cleared", 1, After::kKept, false},
      {"type 2: the empty place beside the tone along", 2, After::kMoved, false},
      {"type 2 typed on the Internal page over the factory 1", 2, After::kMoved, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    StoreNumber(kFollowOpenLast, 0);
    StoreNumber(kFollowSnapping, 0);
    StoreNumber(kFollowSnapWidth, 0);
    StoreNumber(kFollowAutoRipple, 0);
    StoreNumber(kFollowLockPoints, 1);
    if (k.typed) DeleteStored(kFollowType);
    else StoreNumber(kFollowType, k.followType);
    StoreTime(kFollowSnapMin, kFollowReach);
    const std::wstring work =
        WorkFolder(L"envelope follow " + std::to_wstring(k.followType) + (k.typed ? L" typed" : L""));
    const std::wstring saved = work + L"follow.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
    ASSERT_EQ(FollowMakeTrack(saved), S_OK);

    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    HWND strip = program.FindChild(kFollowStripClass);
    ASSERT_NE(strip, nullptr);
    if (k.typed) {
      HWND sheet = nullptr;
      HWND page = OpenInternalPage(program, &sheet);
      ASSERT_NE(page, nullptr) << program.Failure();
      ASSERT_TRUE(InternalTypeRow(program, page, L"envelope follow", L"Envelope Follow Type", L"1",
                                  std::to_wstring(k.followType)))
          << program.Failure();
      ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
    }
    program.PressKeys({VK_HOME});
    RECT button{0, 0, 0, 0};  // item 0: the first tone's FX button
    ASSERT_TRUE(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }))
        << "the first tone shows no FX button: " << program.Failure();
    const POINT body{button.left - kFollowLeftOfTheButton, (button.top + button.bottom) / 2 + kFollowBelowTheButton};
    program.Drag(strip, body, POINT{body.x + kFollowRightPixels, body.y});

    const ProjectSeen moved = SavedWithKeys(program, saved);
    ASSERT_TRUE(SUCCEEDED(moved.opened));
    int64_t delta = kFollowOtherToneAt;  // the first track's earliest tone, where the drag left it
    for (const EventSeen& e : moved.events)
      if (e.trackIndex == 0) delta = std::min(delta, e.start);
    // The point after the tone lies in the span the tone lands on, and moved
    // it stays before the other tone's point.
    ASSERT_GT(delta, kFollowAfterTone - kFollowToneEnd) << "the drag moved the tone too little";
    ASSERT_LT(delta, kFollowAfterTone) << "the drag moved the tone too far";
    std::vector<int64_t> expected{0, kFollowUnderTone + delta, kFollowUnderOtherTone};
    if (k.after == After::kKept) expected.push_back(kFollowAfterTone);
    if (k.after == After::kMoved) expected.push_back(kFollowAfterTone + delta);
    std::sort(expected.begin(), expected.end());
    const std::vector<int64_t> times = FollowTimes(moved);
    EXPECT_EQ(times, expected) << "saved:" << FollowDescribe(times) << "; expected:" << FollowDescribe(expected);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    if (k.typed) EXPECT_EQ(StoredNumber(kFollowType), static_cast<long>(k.followType)) << "the type typed was not kept";
  }
}

}  // namespace
}  // namespace envelopefollowtype
}  // namespace journey

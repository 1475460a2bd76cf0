// The post-edit ripple as the user runs it: two sounds opened together lie
// one after the other on one track; a click on the first makes the track the
// focus track and Home puts the cursor at 0. A third sound handed to the
// running program lands at the cursor over the first. With "Auto-execute Post
// Edit Ripple" off the two sounds stay where they were until F
// (Edit > Post-Edit Ripple > Affected Tracks) moves both right by the added
// sound's length, as a step of its own that one Ctrl+Z takes back while the
// added sound stays. With the preference typed on the Preferences' Internal
// page (and kept in the settings store) the add moves them at once and F
// finds nothing left to ripple. Ctrl+F and Ctrl+Shift+F, the two wider
// ripples, move a marker after the add by as much as well; F leaves it.
// Ctrl+S shows each result in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace postedit {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr wchar_t kOverlapAdded[] = L"10450";       // added media overlap by the default transition size
constexpr wchar_t kAutoRipple[] = L"10626";         // Options > Auto Ripple: the ripple during an edit
constexpr wchar_t kAutoPostEditRipple[] = L"11404";  // "Auto-execute Post Edit Ripple"
constexpr wchar_t kAddedFile[] = L"sine1k.wav";
// The click on the first sound: left of and below its FX button (at its
// right end), away from its edges and fade handles.
constexpr int kLeftOfTheButton = 30;
constexpr int kBelowTheButton = 4;

struct Placed {
  EventSeen first, second, added;
  std::vector<int64_t> markers;
  bool found = false;
};

bool EndsWith(const std::wstring& path, const std::wstring& file) {
  return path.size() >= file.size() && _wcsicmp(path.c_str() + path.size() - file.size(), file.c_str()) == 0;
}

// The project as saved now (Ctrl+S): the two sounds opened first by their
// order on the track, and the added one.
Placed SavedPlaces(RunningProgram& program, const std::wstring& saved) {
  std::vector<EventSeen> opened;
  Placed placed;
  bool added = false;
  const ProjectSeen project = SavedWithKeys(program, saved);
  placed.markers = project.markers;
  for (const EventSeen& e : project.events) {
    if (e.trackType != QZTRACK_AUDIO) continue;
    if (EndsWith(e.mediaPath, kAddedFile)) {
      placed.added = e;
      added = true;
    } else {
      opened.push_back(e);
    }
  }
  std::sort(opened.begin(), opened.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  if (opened.size() == 2) {
    placed.first = opened[0];
    placed.second = opened[1];
    placed.found = true;
  }
  if (!added) placed.added.length = -1;
  return placed;
}

std::string Describe(const Placed& p) {
  if (!p.found) return " (the two opened sounds are not both there)";
  auto one = [](const char* what, const EventSeen& e) {
    return std::string(" [") + what + " track " + std::to_string(e.trackIndex) + ": " + std::to_string(e.start) + " + " +
           std::to_string(e.length) + "]";
  };
  std::string markers;
  for (int64_t at : p.markers) markers += " " + std::to_string(at);
  return one("first", p.first) + one("second", p.second) + (p.added.length >= 0 ? one("added", p.added) : " [none added]") +
         " markers:" + (markers.empty() ? " none" : markers);
}

struct Session {
  std::wstring saved;
  Placed made;
};

// The project of the two sounds, made before the program the journey drives starts.
void MakeTwoSounds(Session* session, const wchar_t* folder) {
  session->saved = WorkFolder(folder) + L"postedit.tav";
  ASSERT_NO_FATAL_FAILURE(
      MakeProjectOf(Quoted(MediaFolder() + L"tone.wav") + L" " + Quoted(MediaFolder() + L"tones48.wav"), session->saved));
}

// The two sounds opened, the first clicked and the cursor put at 0.
void OpenTwoSounds(RunningProgram& program, Session* session) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(session->saved))) << program.Failure();
  HWND strip = program.FindChild(kStripClass);
  ASSERT_NE(strip, nullptr);
  session->made = SavedPlaces(program, session->saved);
  ASSERT_TRUE(session->made.found) << Describe(session->made);
  ASSERT_EQ(session->made.first.trackIndex, session->made.second.trackIndex) << Describe(session->made);
  ASSERT_EQ(session->made.first.start, 0) << Describe(session->made);
  RECT button{0, 0, 0, 0};  // the first sound's FX button
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the first sound shows no FX button";
  program.Click(strip, POINT{button.left - kLeftOfTheButton, (button.top + button.bottom) / 2 + kBelowTheButton});
  program.PressKeys({VK_HOME});
}

// The third sound handed to the running program: it lands at the cursor.
void HandOverTheThirdSound(RunningProgram& program) {
  const size_t handed = program.Notices().size();
  ASSERT_STEP(program.HandOverAndWait(Quoted(MediaFolder() + kAddedFile)), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle", handed), program);
}

// The two opened sounds moved right by the added sound's length, it at 0.
void ExpectRippledBy(const Placed& made, const Placed& now, const char* when) {
  ASSERT_TRUE(now.found) << when << Describe(now);
  ASSERT_GT(now.added.length, 0) << when << Describe(now);
  EXPECT_EQ(now.added.start, 0) << when << Describe(now);
  EXPECT_EQ(now.first.start - made.first.start, now.added.length) << when << Describe(now);
  EXPECT_EQ(now.second.start - made.second.start, now.added.length) << when << Describe(now);
  EXPECT_EQ(now.first.length, made.first.length) << when << Describe(now);
  EXPECT_EQ(now.second.length, made.second.length) << when << Describe(now);
}

void StorePreferences(DWORD autoPostEditRipple) {
  StoreNumber(kOpenLastProject, 0);
  StoreNumber(kOverlapAdded, 0);
  StoreNumber(kAutoRipple, 0);
  StoreNumber(kAutoPostEditRipple, autoPostEditRipple);
}

// The Edit menu's three post-edit ripple commands by their keys: the
// affected tracks (F), with the markers and envelopes (Ctrl+F), all tracks
// with them (Ctrl+Shift+F).
struct RippleKeys {
  const char* name;
  std::vector<WORD> keys;
  bool markerMoves;
};
const RippleKeys kRippleKeys[] = {
    {"F: the affected tracks", {'F'}, false},
    {"Ctrl+F: the affected tracks, markers and envelopes", {VK_CONTROL, 'F'}, true},
    {"Ctrl+Shift+F: all tracks, markers and envelopes", {VK_CONTROL, VK_SHIFT, 'F'}, true},
};

TEST(PostEditRippleJourney, AnAddWaitsForARippleCommandWhichMovesWhatFollowsAsAStepOfItsOwn) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StorePreferences(0);
  Session s;
  ASSERT_NO_FATAL_FAILURE(MakeTwoSounds(&s, L"postedit waits"));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(OpenTwoSounds(program, &s));
  // A marker at the end of the two sounds (Ctrl+End, M); Home puts the cursor back at 0.
  program.PressKeys({VK_CONTROL, VK_END});
  program.PressKeys({'M'});
  program.PressKeys({VK_HOME});

  ASSERT_NO_FATAL_FAILURE(HandOverTheThirdSound(program));
  const Placed added = SavedPlaces(program, s.saved);
  ASSERT_TRUE(added.found) << Describe(added);
  ASSERT_EQ(added.markers.size(), 1u) << "M put no marker:" << Describe(added);
  EXPECT_GT(added.markers[0], 0) << Describe(added);
  ASSERT_GT(added.added.length, 0) << "the sound handed over was not added:" << Describe(added);
  EXPECT_EQ(added.added.start, 0) << Describe(added);
  EXPECT_EQ(added.first.start, s.made.first.start) << "the add rippled with the preference off:" << Describe(added);
  EXPECT_EQ(added.second.start, s.made.second.start) << "the add rippled with the preference off:" << Describe(added);

  // Each of the three commands ripples the recorded add; Ctrl+Z takes the
  // ripple back and leaves it recorded for the next.
  for (const RippleKeys& c : kRippleKeys) {
    SCOPED_TRACE(c.name);
    program.PressKeys(c.keys);
    const Placed rippled = SavedPlaces(program, s.saved);
    ASSERT_NO_FATAL_FAILURE(ExpectRippledBy(s.made, rippled, "after the keys:"));
    ASSERT_EQ(rippled.markers.size(), 1u) << Describe(rippled);
    EXPECT_EQ(rippled.markers[0] - added.markers[0], c.markerMoves ? rippled.added.length : 0) << Describe(rippled);
    ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
    const Placed undone = SavedPlaces(program, s.saved);
    ASSERT_TRUE(undone.found) << Describe(undone);
    EXPECT_EQ(undone.first.start, s.made.first.start) << "Ctrl+Z did not take the ripple back:" << Describe(undone);
    EXPECT_EQ(undone.second.start, s.made.second.start) << "Ctrl+Z did not take the ripple back:" << Describe(undone);
    EXPECT_EQ(undone.added.start, 0) << "Ctrl+Z took the add back with the ripple:" << Describe(undone);
    EXPECT_EQ(undone.markers, added.markers) << "Ctrl+Z did not take the marker back:" << Describe(undone);
  }

  // Once rippled, the edit is done: F again moves nothing.
  program.PressKeys({'F'});
  ASSERT_NO_FATAL_FAILURE(ExpectRippledBy(s.made, SavedPlaces(program, s.saved), "after F:"));
  program.PressKeys({'F'});
  ASSERT_NO_FATAL_FAILURE(ExpectRippledBy(s.made, SavedPlaces(program, s.saved), "after a second F:"));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(PostEditRippleJourney, ThePreferenceTypedOnTheInternalPageRipplesTheAddAtOnceAndIsKept) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StorePreferences(0);
  Session s;
  ASSERT_NO_FATAL_FAILURE(MakeTwoSounds(&s, L"postedit at once"));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(OpenTwoSounds(program, &s));

  HWND sheet = nullptr;
  HWND page = OpenInternalPage(program, &sheet);
  ASSERT_NE(page, nullptr) << program.Failure();
  ASSERT_TRUE(InternalTypeRow(program, page, L"post edit ripple", L"Auto-execute Post Edit Ripple", L"0", L"1"))
      << program.Failure();
  ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();

  ASSERT_NO_FATAL_FAILURE(HandOverTheThirdSound(program));
  ASSERT_NO_FATAL_FAILURE(ExpectRippledBy(s.made, SavedPlaces(program, s.saved), "after the add:"));
  program.PressKeys({'F'});
  ASSERT_NO_FATAL_FAILURE(ExpectRippledBy(s.made, SavedPlaces(program, s.saved), "after F:"));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kAutoPostEditRipple), 1) << "the preference typed was not kept";
}

}  // namespace
}  // namespace postedit
}  // namespace journey

// Where events dragged across tracks land, as the two stored preferences
// "Crush Dragged Events To Selected" and "Crush Dragged Events To Bottom"
// steer it. Three audio tracks: a tone at 0 on the first, another at 3 s on
// the second, the first two tracks selected. Both tones are selected with
// Ctrl+A and the first is dragged with the mouse down by one or two rows.
// The saved project holds each tone on its track: with the first switch on,
// the second tone stops on the selected second track instead of going one
// further; dragged two rows, the second tone stops on the last track with
// the second switch on, and gets a new track appended below with it off.
// The first switch is once typed on the Internal page before the drag, and
// is kept in the settings store.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventplacement.h"
#include "model/edit/trackcopy.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedprojectedit.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace crushdragged {
namespace {

constexpr wchar_t kCrushStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kCrushSnapping[] = L"10192";        // Options > Enable Snapping
constexpr wchar_t kCrushAutoRipple[] = L"10626";      // the Auto Ripple button
constexpr wchar_t kCrushOpenLast[] = L"10004";
constexpr wchar_t kCrushToSelected[] = L"11406";      // "Crush Dragged Events To Selected"
constexpr wchar_t kCrushToBottom[] = L"11407";        // "Crush Dragged Events To Bottom"
constexpr int64_t kCrushSecondToneAt = 3 * kSecond;
constexpr int kCrushTrackCount = 3;
constexpr int kCrushSelectedTracks = 2;  // the first two tracks are selected
constexpr LONG kCrushHeaderItems = 0x10000;  // the track list's whole-header items

// The tone's project made three audio tracks: the tone at 0 on the first, a
// copy at 3 s on the second, the third empty; the first two tracks selected,
// no event selected.
HRESULT CrushMakeTracks(const std::wstring& path) {
  return EditSavedProject(path, [](QZPROJECT* project) {
    QZTRACK* first = Project_GetTrackAt(project, 0);
    QZTRACK* second = nullptr;
    HRESULT hr = first ? Project_DuplicateTrack(project, first, &second, 1) : E_FAIL;
    if (SUCCEEDED(hr) && (!second || !second->events || second->events->count != 1)) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = Event_Move(project, *QzList_Item<QZEVENT*>(second->events, 0), kCrushSecondToneAt, nullptr, FALSE);
    QZTRACK* third = nullptr;
    if (SUCCEEDED(hr)) hr = Project_AddTrack(&third, project, first->type, -1, nullptr, FALSE);
    for (int t = 0; SUCCEEDED(hr) && t < project->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
      track->flags = t < kCrushSelectedTracks ? track->flags | QZTRACK_F_SELECTED : track->flags & ~QZTRACK_F_SELECTED;
      for (int i = 0; track->events && i < track->events->count; ++i)
        (*QzList_Item<QZEVENT*>(track->events, i))->flags &= ~QZEVENT_F_SELECTED;
    }
    return hr;
  });
}

std::string CrushDescribe(const ProjectSeen& seen) {
  std::string text = std::to_string(seen.trackCount) + " tracks:";
  for (const EventSeen& e : seen.events)
    text += " [track " + std::to_string(e.trackIndex) + " at " + std::to_string(e.start) + "]";
  return text;
}

// The track of the event that starts at the time, -1 when none does.
int CrushTrackOfEventAt(const ProjectSeen& seen, int64_t start) {
  for (const EventSeen& e : seen.events)
    if (e.start == start) return e.trackIndex;
  return -1;
}

TEST(CrushDraggedJourney, EventsDraggedAcrossTracksStopWhereTheStoredCrushPreferencesSay) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const struct {
    const char* name;
    int toSelected, toBottom;
    bool typed;  // the first switch typed on the Internal page, not stored before the start
    int rows;  // how many rows the first tone is dragged down
    int firstTrack, secondTrack, trackCount;
  } cases[] = {
      {"one row, crushed to the selected track", 1, 1, false, 1, 1, 1, kCrushTrackCount},
      {"one row, crushed to the selected track typed on the Internal page", 1, 1, true, 1, 1, 1, kCrushTrackCount},
      {"one row, not crushed to the selected track", 0, 1, false, 1, 1, 2, kCrushTrackCount},
      {"two rows, crushed to the bottom", 0, 1, false, 2, 2, 2, kCrushTrackCount},
      {"two rows, not crushed to the bottom: a track appended", 0, 0, false, 2, 2, 3, kCrushTrackCount + 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    StoreNumber(kCrushOpenLast, 0);
    StoreNumber(kCrushSnapping, 0);
    StoreNumber(kCrushAutoRipple, 0);
    StoreNumber(kCrushToSelected, k.typed ? 0 : k.toSelected);
    StoreNumber(kCrushToBottom, k.toBottom);
    const std::wstring work = WorkFolder(L"crush dragged");
    const std::wstring saved = work + L"crush.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
    ASSERT_EQ(CrushMakeTracks(saved), S_OK);

    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    HWND strip = program.FindChild(kCrushStripClass);
    ASSERT_NE(strip, nullptr);
    if (k.typed) {
      HWND sheet = nullptr;
      HWND page = OpenInternalPage(program, &sheet);
      ASSERT_NE(page, nullptr) << program.Failure();
      ASSERT_TRUE(InternalTypeRow(program, page, L"crush dragged events to selected",
                                  L"Crush Dragged Events To Selected", L"0", std::to_wstring(k.toSelected)))
          << program.Failure();
      ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
    }
    program.PressKeys({VK_HOME});
    RECT box{};
    ASSERT_TRUE(program.WaitUntil([&] {
      box = RECT{kEventBoxItemBase, 0, 0, 0};
      return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box) && box.right > box.left;
    })) << "the first tone's box is not shown: " << program.Failure();
    RECT target{kCrushHeaderItems + k.rows, 0, 0, 0};
    ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &target))
        << "no header for the target row: " << program.Failure();
    program.PressKeys({VK_CONTROL, 'A'});
    const POINT body{box.left + (box.right - box.left) / 4, (box.top + box.bottom) / 2};
    program.Drag(strip, body, POINT{body.x, (target.top + target.bottom) / 2});

    const ProjectSeen moved = SavedWithKeys(program, saved);
    ASSERT_TRUE(SUCCEEDED(moved.opened));
    EXPECT_EQ(moved.trackCount, k.trackCount) << CrushDescribe(moved);
    EXPECT_EQ(moved.events.size(), 2u) << CrushDescribe(moved);
    EXPECT_EQ(CrushTrackOfEventAt(moved, 0), k.firstTrack) << CrushDescribe(moved);
    EXPECT_EQ(CrushTrackOfEventAt(moved, kCrushSecondToneAt), k.secondTrack) << CrushDescribe(moved);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    if (k.typed) EXPECT_EQ(StoredNumber(kCrushToSelected), k.toSelected) << "the switch typed was not kept";
  }
}

}  // namespace
}  // namespace crushdragged
}  // namespace journey

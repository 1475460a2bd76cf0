// Edit > Insert Time at the start of a project in tavro.exe moves its regions
// and markers as the marker shift mode kept in the settings (metric 10717)
// says: inserting time (0, also when none is kept) lengthens the region that
// starts at the insertion point, shifting (1) moves it whole; a marker after
// the point moves by the inserted second either way. The project saved from
// a second instance's command line holds the result, and the closed program
// keeps the mode.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kShiftTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kShiftModeSetting[] = L"10717";
constexpr wchar_t kShiftOpenLastProjectSetting[] = L"10004";
constexpr int kInsertTimeLengthBox = 1011;
constexpr int64_t kShiftSecond = 10000000;


struct MarkerAt {
  int64_t position, length;
  bool operator==(const MarkerAt& o) const { return position == o.position && length == o.length; }
};

// The tone's project with a region of a second from the start and a marker
// at 1.5 seconds, its event not selected.
void MakeMarkedProject(const std::wstring& tone, const std::wstring& made, const std::wstring& marked) {
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  // No event selected: the inserted time goes into every track, the markers too.
  for (int32_t t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int32_t i = 0; track->events && i < track->events->count; ++i)
      (*QzList_Item<QZEVENT*>(track->events, i))->flags &= ~QZEVENT_F_SELECTED;
  }
  for (const MarkerAt& m : {MarkerAt{0, kShiftSecond}, MarkerAt{kShiftSecond * 3 / 2, 0}}) {
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, m.position, m.length, m.length ? QZMARKER_F_REGION : 0, L"m", nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &marker, 1), S_OK);
  }
  ASSERT_EQ(Project_SaveToPath(project, marked.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

std::vector<MarkerAt> SavedMarkers(const std::wstring& path) {
  std::vector<MarkerAt> seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  for (int32_t i = 0; project->markers && i < project->markers->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(project->markers, i);
    seen.push_back({m->position, m->length});
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// Opens the project, puts the cursor at the start, inserts a second with
// Edit > Insert Time and saves the result from a second instance.
void InsertASecond(const std::wstring& marked, const std::wstring& saved) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(marked))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kShiftTrackView);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_HOME});
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_INSERT_TIME, 0);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && GetDlgItem(dialog, kInsertTimeLengthBox);
  }), program) << "Insert Time asked for no length";
  SendMessageW(GetDlgItem(dialog, kInsertTimeLengthBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"00:00:01:00"));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  DeleteFileW(saved.c_str());
  ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved)), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(MarkerShiftJourney, InsertedTimeMovesTheRegionsAsTheKeptShiftModeSays) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"MarkerShiftJourney");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring marked = work + L"marked.tav", saved = work + L"inserted.tav";
  ASSERT_NO_FATAL_FAILURE(MakeMarkedProject(tone, work + L"made.tav", marked));
  struct Case {
    const char* what;
    long mode;        // -1: none kept
    bool lengthens;   // the region at the insertion point grows; else it moves whole
  };
  const Case cases[] = {
      {"none kept: insert time", -1, true},
      {"insert time kept", 0, true},
      {"shift kept", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreNumber(kShiftOpenLastProjectSetting, 0);
    if (c.mode >= 0) StoreNumber(kShiftModeSetting, static_cast<DWORD>(c.mode));
    else DeleteStored(kShiftModeSetting);
    ASSERT_NO_FATAL_FAILURE(InsertASecond(marked, saved));
    // The inserted time is a second in whole frames of the project's rate:
    // the event, which began at the start, begins there now.
    const ProjectSeen project = ReadProject(saved);
    ASSERT_EQ(project.events.size(), 1u);
    const int64_t inserted = project.events[0].start;
    ASSERT_GE(inserted, kShiftSecond) << "no time was inserted";
    ASSERT_LT(inserted, kShiftSecond + kShiftSecond / 24);
    const std::vector<MarkerAt> expected = {
        c.lengthens ? MarkerAt{0, kShiftSecond + inserted} : MarkerAt{inserted, kShiftSecond},
        MarkerAt{kShiftSecond * 3 / 2 + inserted, 0}};
    const std::vector<MarkerAt> seen = SavedMarkers(saved);
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
      EXPECT_TRUE(seen[i] == expected[i]) << "marker " << i << " at " << seen[i].position << " for " << seen[i].length;
    if (c.mode > 0) EXPECT_EQ(StoredNumber(kShiftModeSetting), c.mode) << "the closed program keeps the mode";
  }
  DeleteStored(kShiftModeSetting);
  DeleteStored(kShiftOpenLastProjectSetting);
}

}  // namespace
}  // namespace journey

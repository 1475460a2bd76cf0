// Marker numbers typed into the timeline, as a user types them, joined by the
// stored two-key chord time-out (Application value 10738) counted by when the
// digits were typed: the program's window thread is kept busy (it waits for
// this journey to take a notice) while 1 is typed, two and a half seconds
// pass and 2 and 3 are typed together, so it handles all three at once. Under
// a time-out of a minute 1 and 2 name marker 12 (the 3 that waits is dropped
// by the cursor box's keys); under one of a second the 1 goes alone and 2 and
// 3 name marker 23. The cursor box shows where the cursor went.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/base/qzlist.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace markerdigitchord {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kChordTimeOut[] = L"10738";
constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr int64_t kSecond = 10000000;
constexpr double kFrameRate = 30.0;  // the cursor box's frames
constexpr DWORD kSlowTypingMs = 2500;  // between 1 and 2: past a second's time-out, within a minute's

struct NumberedMarker {
  uint32_t number;
  double seconds;
};
constexpr NumberedMarker kMarkers[] = {{1, 0.5}, {12, 1.0}, {23, 1.5}};


// The tone's project with the numbered markers.
void MakeNumberedProject(const std::wstring& tone, const std::wstring& made, const std::wstring& marked) {
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  for (const NumberedMarker& m : kMarkers) {
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, static_cast<int64_t>(m.seconds * kSecond), 0, 0, L"m", nullptr), S_OK);
    marker->number = m.number;
    ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &marker, 1), S_OK);
  }
  ASSERT_EQ(Project_SaveToPath(project, marked.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

TEST(MarkerDigitChordJourney, DigitsTypedWhileTheProgramIsBusyJoinByWhenTheyWereTyped) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  struct Case {
    const char* name;
    int timeOutMs;
    double cursor;  // seconds: the marker the digits went to
  };
  const Case cases[] = {
      {"a minute: 1 and 2 are marker 12", 60000, 1.0},
      {"a second: 1 alone, then 2 and 3 are marker 23", 1000, 1.5},
  };
  const std::wstring work = WorkFolder(L"MarkerDigitChordJourney");
  const std::wstring tone = work + L"tone.wav", marked = work + L"marked.tav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeNumberedProject(tone, work + L"made.tav", marked));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StoreSnapshot snapshot;
    StoreNumber(kOpenLastProject, 0);
    StoreNumber(kChordTimeOut, c.timeOutMs);
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(Quoted(marked))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND strip = program.FindChild(kStripClass);
    ASSERT_NE(strip, nullptr);
    program.PressKeys({VK_MENU, '0'});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
    ASSERT_TRUE(program.HoldWindowThread()) << "the frame took no ask";
    program.PressKeysHere({'1'});
    Sleep(kSlowTypingMs);
    program.PressKeysHere({'2'});
    program.PressKeysHere({'3'});
    EXPECT_NEAR(CursorBoxSeconds(program, strip, kFrameRate), c.cursor, 1.5 / kFrameRate);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace markerdigitchord
}  // namespace journey

/*
 * Prepares a one-tone project on disk, opens it in the program and reads its single event back
 * through a save. The calls run in that order on the same `saved` path.
 */
#include "shell/tests/journeys/harness/tonedrag.h"

#include <gtest/gtest.h>

#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kSnapping[] = L"10192";  // Options > Enable Snapping
constexpr wchar_t kOpenLastProject[] = L"10004";

}  // namespace

void MakeToneProjectForDrag(const std::wstring& saved) {
  // Both settings are stored before the project is made, so they are in place for each program
  // started from here on.
  StoreNumber(kOpenLastProject, 0);
  StoreNumber(kSnapping, 0);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
}

void OpenToneForDrag(RunningProgram& program, const std::wstring& saved, HWND* strip) {
  *strip = nullptr;
  // The answer is set before the start, so a box that comes up while the project opens already has
  // it.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  *strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(*strip, nullptr);
  program.PressKeys({VK_HOME});
}

EventSeen SavedOneEvent(RunningProgram& program, const std::wstring& saved) {
  const ProjectSeen project = SavedWithKeys(program, saved);
  return project.events.size() == 1 ? project.events[0] : EventSeen{};
}

}  // namespace journey

// What the Project Media Replace journeys share: a project whose one event
// plays a sub-clip of a take, and the steps a user takes to Replace that take.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>

#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaops.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {

inline constexpr int64_t kPoolSubclipSecond = 10000000;
// The sub-clip's span of the take: from its first second, half a second long.
inline constexpr int64_t kPoolSubclipSpan[2] = {kPoolSubclipSecond, kPoolSubclipSecond / 2};

// The made project with its one event playing the sub-clip "Zebra answer" of
// the take instead of the whole take, saved to `path`.
inline bool PrepareSubclipProject(const std::wstring& made, const std::wstring& take, const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(made.c_str(), &project, FALSE)) || !project) return false;
  bool ok = project->tracks && project->tracks->count == 1;
  QZTRACK* track = ok ? *QzList_Item<QZTRACK*>(project->tracks, 0) : nullptr;
  const int32_t values[3] = {0, 0, 0};
  QZMEDIA* subclip = nullptr;
  ok = ok && track->events && track->events->count == 1 &&
       Project_AddSubclip(project, take.c_str(), kPoolSubclipSpan, values, L"Zebra answer", &subclip, FALSE,
                          nullptr) == S_OK &&
       Track_DeleteEventAt(project, track, 0, 0, TRUE) == S_OK;
  QZEVENT* event = nullptr;
  ok = ok && Track_AddEvent(&event, project, track, 0, kPoolSubclipSpan[1]) == S_OK;
  QZTAKE pattern{};
  pattern.length = kPoolSubclipSpan[1];
  ok = ok && Event_AddTake(project, event, subclip, &pattern, TRUE, TRUE) == S_OK &&
       Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE) == S_OK;
  Project_Destroy(project, TRUE, FALSE);
  return ok;
}

// In a program that opened that project: Project Media shows the take and its
// sub-clip; the take (it sorts before "Zebra answer") is clicked, the media
// menu opened on it with the right button and its Replace chosen by its
// access key (again while the menu stays up). The open dialog Replace shows,
// with boxes allowed; null, with `failure` saying which step failed.
inline HWND OpenReplaceDialogOnTheTake(RunningProgram& program, HWND* list, std::string* failure) {
  *list = nullptr;
  if (!program.WaitUntil([&] { return (*list = PoolList(program)) && ListView_GetItemCount(*list) == 2; })) {
    *failure = "the pool shows the take and its sub-clip; " + program.Failure();
    return nullptr;
  }
  POINT at{};
  if (!program.WaitUntil([&] { return ShownItemPoint(program, *list, 0, &at); })) {
    *failure = "the take is not shown; " + program.Failure();
    return nullptr;
  }
  program.Click(*list, at);
  if (!program.WaitUntil([&] { return (SendMessageW(*list, LVM_GETITEMSTATE, 0, LVIS_SELECTED) & LVIS_SELECTED) != 0; })) {
    *failure = "the click selects no take; " + program.Failure();
    return nullptr;
  }
  program.RightClick(*list, at);
  if (!program.WaitUntil([] { return MenuOpen(); })) {
    *failure = "no media menu; " + program.Failure();
    return nullptr;
  }
  program.AllowBoxes(true);
  HWND open = nullptr;
  for (int tries = 0; tries < 4 && !open; ++tries) {
    if (MenuOpen()) TapKeys({'P'});
    program.WaitUntil([&] { return (open = program.OpenBox()) != nullptr && !MenuOpen(); }, 5000);
  }
  if (!open) *failure = "Replace opens no open dialog; " + program.Failure();
  return open;
}

}  // namespace journey

#include "shell/frame/handedoverlines.h"

#include <deque>
#include <string>

#include "shell/app/framemessages.h"
#include "shell/frame/commandline.h"
#include "shell/frame/modalloop.h"
#include "shell/jobs/jobmanager.h"

namespace {

std::deque<std::wstring> g_lines;
bool g_running = false;  // a kept line runs now

// A modal window has the user (a dialog or box owned by the frame disables
// it; the program's own modal loops name their window).
bool UserIsInModalWindow(HWND frame) { return !IsWindowEnabled(frame) || App_GetModalWindow() != nullptr; }

}  // namespace

void HandedOverLines_Keep(HWND frame, const wchar_t* line) {
  g_lines.emplace_back(line ? line : L"");
  // Behind what was posted before it; later lines follow the first one's run.
  if (g_lines.size() == 1) PostMessageW(frame, FRAME_MSG_HANDED_OVER_LINE, 0, 0);
}

HRESULT HandedOverLines_RunNext(HWND frame) {
  if (g_lines.empty()) {
    KillTimer(frame, FRAME_TIMER_HANDOVER_AGAIN);
    return S_FALSE;
  }
  if (g_running || JobManager_IsWaiting() || UserIsInModalWindow(frame)) {
    SetTimer(frame, FRAME_TIMER_HANDOVER_AGAIN, kJobTimerIntervalMs, nullptr);  // it comes again
    return S_FALSE;
  }
  KillTimer(frame, FRAME_TIMER_HANDOVER_AGAIN);
  const std::wstring line = std::move(g_lines.front());
  g_lines.pop_front();
  // The next one goes behind what comes while this one runs.
  if (!g_lines.empty()) PostMessageW(frame, FRAME_MSG_HANDED_OVER_LINE, 0, 0);
  g_running = true;
  const HRESULT hr = CommandLine_Execute(line.c_str(), TRUE);
  g_running = false;
  return hr;
}

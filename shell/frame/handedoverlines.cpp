#include "shell/frame/handedoverlines.h"

#include <deque>
#include <string>

#include "shell/app/framemessages.h"
#include "shell/frame/commandline.h"
#include "shell/jobs/jobmanager.h"

namespace {

std::deque<std::wstring> g_lines;

}  // namespace

void HandedOverLines_Keep(HWND frame, const wchar_t* line) {
  g_lines.emplace_back(line ? line : L"");
  SetTimer(frame, FRAME_TIMER_HANDOVER_AGAIN, kJobTimerIntervalMs, nullptr);
}

BOOL HandedOverLines_Pending() { return g_lines.empty() ? FALSE : TRUE; }

HRESULT HandedOverLines_OnTimer(HWND frame) {
  if (JobManager_IsWaiting()) return S_FALSE;  // the timer comes again
  KillTimer(frame, FRAME_TIMER_HANDOVER_AGAIN);
  if (g_lines.empty()) return S_FALSE;
  const std::wstring line = std::move(g_lines.front());
  g_lines.pop_front();
  // Lines handed over while this one runs are kept behind it.
  if (!g_lines.empty()) SetTimer(frame, FRAME_TIMER_HANDOVER_AGAIN, kJobTimerIntervalMs, nullptr);
  return CommandLine_Execute(line.c_str(), TRUE);
}

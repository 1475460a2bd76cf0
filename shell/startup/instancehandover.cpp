#include "shell/startup/instancehandover.h"

#include "shell/app/framemessages.h"
#include "shell/frame/commandline.h"
#include "shell/frame/handoverlistener.h"

namespace {
// A running frame without a listener that does not answer in this time is
// taken as hung. It may be busy a while on its GUI thread (a project or media
// loading) and so looks at no message: the system's own hung test
// (SMTO_ABORTIFHUNG, after 5 s of that) would give up at once, and this
// instance start up beside it.
constexpr UINT kFrameTimeoutMs = 30000;
// The listener answers within its limit once it looks at this line; it may
// first be answering another instance's line for as long.
constexpr UINT kListenerTimeoutMs = 2 * kHandOverAnswerLimitMs + 5000;
}  // namespace

HRESULT InstanceHandover_Send(HWND runningFrame, const wchar_t* commandLine) {
  if (!runningFrame || !IsWindow(runningFrame)) return E_INVALIDARG;
  if (!commandLine || !CommandLine_HasArguments(commandLine)) return S_FALSE;
  COPYDATASTRUCT copy{COPYDATA_COMMAND_LINE, static_cast<DWORD>((lstrlenW(commandLine) + 1) * sizeof(wchar_t)),
                      const_cast<wchar_t*>(commandLine)};
  HWND listener = HandOverListener_FindFor(runningFrame);
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(listener ? listener : runningFrame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                           SMTO_NORMAL, listener ? kListenerTimeoutMs : kFrameTimeoutMs, &answer)) {
    return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  }
  return answer ? S_OK : E_FAIL;
}

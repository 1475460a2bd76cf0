#include "shell/startup/instancehandover.h"

#include "shell/frame/commandline.h"
#include "shell/app/framemessages.h"

namespace {
// A running instance that does not answer in this time is taken as hung. It
// may be busy a while on its GUI thread (a project or media loading) and so
// looks at no message: the system's own hung test (SMTO_ABORTIFHUNG, after 5 s
// of that) would give up at once, and this instance start up beside it.
constexpr UINT kHandoverTimeoutMs = 30000;
}  // namespace

HRESULT InstanceHandover_Send(HWND runningFrame, const wchar_t* commandLine) {
  if (!runningFrame || !IsWindow(runningFrame)) return E_INVALIDARG;
  if (!commandLine || !CommandLine_HasArguments(commandLine)) return S_FALSE;
  COPYDATASTRUCT copy{COPYDATA_COMMAND_LINE, static_cast<DWORD>((lstrlenW(commandLine) + 1) * sizeof(wchar_t)),
                      const_cast<wchar_t*>(commandLine)};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(runningFrame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL,
                           kHandoverTimeoutMs, &answer)) {
    return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  }
  return answer ? S_OK : E_FAIL;
}

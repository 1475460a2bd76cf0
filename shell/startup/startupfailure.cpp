#include "shell/startup/startupfailure.h"

#include <string>

#include "kernel/ui/qzerrorbox.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/frame/commandline.h"

namespace {

bool RunsUnattended() { return App_HasFlag(APPF_EXIT_WHEN_DONE) || App_HasFlag(APPF_NO_WINDOW); }

bool LineHasJobs() { return RunsUnattended() || CommandLine_AsksForJobs(GetCommandLineW()); }

// The text as one UTF-8 line on the standard error output, when the program
// was given one (started from a console or with its output redirected).
void WriteStandardErrorLine(const wchar_t* text) {
  HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
  if (!output || output == INVALID_HANDLE_VALUE || !text) return;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return;
  std::string line(static_cast<size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, line.data(), bytes, nullptr, nullptr);
  line += "\r\n";
  DWORD written = 0;
  WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Nobody is there to answer a box: its text goes where the caller reads it.
struct UnattendedBox final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    App_NoUiMessageHook(text);
    WriteStandardErrorLine(text);
    return IDOK;
  }
} g_unattendedBox;

void TellFailure(UINT operation, HRESULT hr) {
  if (!RunsUnattended()) {
    QzErrorHandler_MsgBox(nullptr, MB_ICONWARNING, operation, hr, nullptr, 0);
    return;
  }
  IQzErrorBox* previous = QzErrorHandler_InstallBox(&g_unattendedBox);
  QzErrorHandler_MsgBox(nullptr, MB_ICONWARNING, operation, hr, nullptr, 0);
  QzErrorHandler_InstallBox(previous);
}

}  // namespace

int StartupFailure_Report(UINT operation, HRESULT hr) {
  TellFailure(operation, hr);
  return LineHasJobs() ? kExitStartupFailed : 0;
}

int StartupFailure_ReportForJobsOnly(UINT operation, HRESULT hr) {
  if (!LineHasJobs()) return 0;
  TellFailure(operation, hr);
  return kExitStartupFailed;
}

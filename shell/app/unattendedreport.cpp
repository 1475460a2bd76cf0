/*
 * Stands in for the error handler's message box with one that passes the text on and returns at
 * once, so no run stops to wait for an answer.
 */
#include "shell/app/unattendedreport.h"

#include <string>

#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"

namespace {

void WriteStandardErrorLine(const wchar_t* text) {
  HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
  if (!output || output == INVALID_HANDLE_VALUE || !text) return;
  // The count includes the terminating null: "abc" gives 4 and a string of 3. A count of 1 is an
  // empty text, 0 a failed conversion.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return;
  std::string line(static_cast<size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, line.data(), bytes, nullptr, nullptr);
  line += "\r\n";
  DWORD written = 0;
  WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

struct UnattendedBox final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    App_NoUiMessageHook(text);
    WriteStandardErrorLine(text);
    // The answer is OK whatever buttons the flags ask for.
    return IDOK;
  }
} g_unattendedBox;

}  // namespace

bool Unattended_Run() { return App_HasFlag(APPF_EXIT_WHEN_DONE) || App_HasFlag(APPF_NO_WINDOW); }

IQzErrorBox* Unattended_Box() { return &g_unattendedBox; }

void Unattended_TellError(UINT operation, HRESULT hr, const wchar_t* subject) {
  IQzErrorBox* previous = QzErrorHandler_InstallBox(&g_unattendedBox);
  QzErrorHandler_MsgBox(nullptr, MB_ICONWARNING, operation, hr, subject, 0);
  // The earlier box comes back, so an unattended box installed for the whole run stays in place.
  QzErrorHandler_InstallBox(previous);
}

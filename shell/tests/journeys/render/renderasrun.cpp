/*
 * Drives a running program's Render As dialog by posting its menu command and setting its
 * controls, then polls the file system and the open boxes until the render is over. Each step
 * gives back an empty string on success or a text saying what failed, and the first failure ends
 * the run. The start step hands on two things the wait step needs: the path read back from the
 * dialog and the dialog's window handle.
 */
#include "shell/tests/journeys/render/renderasrun.h"

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr int kRenderAsPath = 1001, kRenderAsFormat = 1076, kRenderAsTemplate = 1071;
constexpr WPARAM kFileRenderAs = 32134;  // File > Render As...
constexpr DWORD kRenderAsRunRenderTimeoutMs = 180000;

bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::string StartRenderThroughTheDialog(RunningProgram& program, const std::wstring& formatPart,
                                        const std::wstring& templateName, const std::wstring& typedPath,
                                        std::wstring* rendered, HWND* shown,
                                        const std::function<std::string(HWND)>& beforeOk) {
  // Boxes are allowed before the command is posted, since the dialog itself is found as an open
  // box; they stay allowed on return, for the progress window that follows.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, kFileRenderAs, 0);
  HWND dialog = nullptr;
  if (!program.WaitUntil([&] {
        dialog = program.OpenBox();
        return dialog && WindowText(dialog) == L"Render As";
      }))
    return "no Render As dialog: " + program.Failure();
  std::string seen;
  if (!ChooseItem(dialog, kRenderAsFormat, formatPart, &seen)) return "no format " + Narrow(formatPart) + ": " + seen;
  // WM_SETTEXT is sent, not posted, so the text pointer stays valid until the control has taken
  // it.
  SendMessageW(GetDlgItem(dialog, kRenderAsPath), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typedPath.c_str()));
  if (!ChooseItem(dialog, kRenderAsTemplate, templateName, &seen))
    return "no template " + Narrow(templateName) + ": " + seen;
  *rendered = WindowText(GetDlgItem(dialog, kRenderAsPath));
  if (shown) *shown = dialog;
  // A text from the hook returns before OK is clicked, so no render starts and the dialog stays
  // open.
  if (beforeOk) {
    const std::string set = beforeOk(dialog);
    if (!set.empty()) return set;
  }
  program.ClickBoxButton(dialog, IDOK);
  return "";
}

std::string WaitForTheDialogsRender(RunningProgram& program, const std::wstring& out, HWND dialog) {
  // Both halves are needed: with clip.avi there but clip.avi.rendering~ still beside it, the wait
  // goes on.
  if (!program.WaitUntil([&] { return FileThere(out) && !FileThere(out + L".rendering~"); }, kRenderAsRunRenderTimeoutMs))
    return "no file " + Narrow(out) + ": " + program.Failure();
  // The progress window stays with its Open buttons once the render is done: closed.
  // A clip whose sound is compressed gets its audio proxy built the first time
  // it is opened, and the notice saying so is answered as the user does.
  HWND left = nullptr;
  // Each poll deals with at most one box and returns false after a click, so the next poll looks
  // afresh; only finding no box ends the wait. The options dialog shares the progress window's
  // title, hence the handle comparison.
  if (!program.WaitUntil([&] {
        HWND progress = left = program.OpenBox();
        if (progress && program.BoxText(progress).find(L"audio proxy") != std::wstring::npos) {
          program.ClickBoxButton(progress, IDOK);
          return false;
        }
        // Its button reads "Close" once the render's completion is shown: a click before that would cancel it.
        if (progress && WindowText(progress) == L"Render As" && GetDlgItem(progress, IDCANCEL) && progress != dialog &&
            WindowText(GetDlgItem(progress, IDCANCEL)) == L"Close") {
          program.ClickBoxButton(progress, IDCANCEL);
          return false;
        }
        return progress == nullptr;
      }))
    return program.Failure() + " box: " + (left ? Narrow(program.BoxText(left)) : std::string("none"));
  program.AllowBoxes(false);
  return "";
}

std::string RenderThroughTheDialog(RunningProgram& program, const std::wstring& formatPart,
                                   const std::wstring& templateName, const std::wstring& typedPath,
                                   std::wstring* rendered) {
  HWND dialog = nullptr;
  const std::string started =
      StartRenderThroughTheDialog(program, formatPart, templateName, typedPath, rendered, &dialog);
  if (!started.empty()) return started;
  const std::string finished = WaitForTheDialogsRender(program, *rendered, dialog);
  if (!finished.empty()) return finished;
  // Set before Close, which can bring up the save question.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  const DWORD exit = program.Close();
  if (exit != 0) return "the program ended with " + std::to_string(exit) + ": " + program.Failure();
  return "";
}

}  // namespace journey

/*
 * Passes disc output's requests on to the shell's media import, busy overlay and render notices,
 * and opens the project media window through its menu command.
 */
#include "shell/commands/discprogramservice.h"

#include "kernel/vocabulary/commandids.h"
#include "shell/app/appservices.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/mediaimport.h"
#include "shell/jobs/busyoverlay.h"

namespace {

class ShellDiscProgram final : public IDiscProgram {
 public:
  HRESULT AddMediaToProject(const wchar_t* path) override { return MediaImport_AddToProject(path); }
  void ShowProjectMedia() override {
    HWND frame = Frame_GetWindow();
    // The command is sent only while the window is not open. SendMessageW returns once the frame
    // has handled it.
    if (frame && !ViewCommand_IsToolWindowOpen(CMD_VIEW_PROJECT_MEDIA))
      SendMessageW(frame, WM_COMMAND, CMD_VIEW_PROJECT_MEDIA, 0);
  }
  void BeginBusy() override { Frame_BeginBusy(nullptr); }
  void EndBusy() override { Frame_EndBusy(nullptr); }
  void RenderStarted() override { App_RenderStarted(); }
  // The pointer is to this call's own parameter and is valid only until the call returns.
  void RenderFinished(HRESULT result) override { App_RenderFinished(&result); }
};

}  // namespace

IDiscProgram* DiscProgram_Service() {
  static ShellDiscProgram program;
  return &program;
}

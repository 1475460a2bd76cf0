/*
 * Answers the Make Movie code's requests by passing them to the frame, the job manager, the render
 * job and the Windows shell. One static object serves all callers, and it looks up the frame
 * context anew at each call that needs it, so no stale pointer is kept here.
 */
#include "shell/frame/makemoviehost.h"

#include <shellapi.h>

#include "controlsurface/controlsurface.h"
#include "kernel/vocabulary/results.h"
#include "render/makemovie/makemoviehost.h"
#include "shell/app/framecontext.h"
#include "shell/files/pathvalidate.h"
#include "shell/files/render/renderjob.h"
#include "shell/frame/contexthelp.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/jobs/jobmanager.h"

namespace {

constexpr int kHelpKindTopic = 1;

class ShellMakeMovieHost final : public IMakeMovieHost {
 public:
  HWND FrameWindow() override {
    HWND frame = JobManager_GetFrameWindow();
    // Without a window from the job manager, the frame's own window is used.
    return frame ? frame : Frame_GetWindow();
  }
  HRESULT StartRender(QZPROJECT* project, RenderTarget* target) override {
    const HRESULT hr = RenderJob_Start(project, target, FALSE);
    // A render that did not run comes back as E_ABORT, so a caller testing with FAILED does not go
    // on as if it had started. Other results pass unchanged.
    return hr == QZ_S_NOTRUN ? E_ABORT : hr;
  }
  void WaitIdle() override {
    // The wait comes first, so the progress window is looked up and destroyed only after it
    // returns. DestroyWindow works only on the thread that created the window, so call this there.
    JobManager_WaitIdle(FALSE);
    // The wizard's own last page follows: the progress window does not stay
    // in its completed state.
    if (HWND progress = RenderJob_ProgressWindow()) DestroyWindow(progress);
  }
  int ExitCode() override { return JobManager_GetExitCode(); }
  BOOL IsBusy() override { return JobManager_IsBusy(); }
  void CancelCurrent() override { JobManager_CancelCurrent(); }
  BOOL ValidateFolder(HWND owner, wchar_t* folder, int size) override {
    // A null or empty folder is refused here, before the validation that may prompt the user.
    return folder && folder[0] && Path_ValidateWithPrompt(owner, folder, size);
  }
  void EnableFrameWindows(BOOL enable) override { Frame_EnableWindows(Frame_GetContext(), enable); }
  void AddModalBusy(int delta) override { InterlockedExchangeAdd(&modalBusy_, delta); }
  void BeginBusy() override { Frame_BeginBusy(Frame_GetContext()); }
  void EndBusy() override { Frame_EndBusy(Frame_GetContext()); }
  void SetModalDialog(int open) override { ControlSurface_SetModalDialog(open, 0); }
  // The publishing component is not part of this program.
  HRESULT SendMail(HWND, const wchar_t*, const wchar_t*, const wchar_t*) override { return E_NOINTERFACE; }
  void ShowHelp(HWND owner, int topic) override { QzHelp_ContextHelp(kHelpKindTopic, owner, topic, kHelpContextTopic, 0); }
  BOOL OpenFile(HWND owner, const wchar_t* path) override {
    // ShellExecuteW reports success with a value above 32; a missing file gives 2 and so FALSE.
    // The null verb asks for the file type's default action.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, nullptr, path, nullptr, nullptr, SW_SHOWDEFAULT)) > 32;
  }
  BOOL StartProgram(HWND owner, const wchar_t* program, const wchar_t* parameters) override {
    // TRUE means the program was launched, not that it has finished.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, nullptr, program, parameters, nullptr, SW_SHOWNORMAL)) > 32;
  }
  BOOL ChooseFile(HWND owner, BOOL save, wchar_t* path, int size, const wchar_t* filter, const wchar_t* extension,
                  const wchar_t* folder, DWORD flags) override {
    return MakeMovie_FileDialog(owner, save, path, size, filter, extension, folder, flags);
  }

 private:
  volatile LONG modalBusy_ = 0;
};

ShellMakeMovieHost g_host;

}  // namespace

// The caller gets a pointer to the static object and must not delete it.
IMakeMovieHost* MakeMovieHost_Service() { return &g_host; }

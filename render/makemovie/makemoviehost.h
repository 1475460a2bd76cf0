// What the Make Movie wizard and the data CD ask of the program around them:
// the main frame, the render job with its progress window, the job manager's
// wait and outcome, the folder check that may ask the user, the frame's
// windows and busy state, the control surfaces' modal notice and the
// publishing component's mail. The shell implements it; start-up installs it.
#pragma once

#include <windows.h>

#include "render/rendercore.h"

struct QZPROJECT;

struct IMakeMovieHost {
  virtual HWND FrameWindow() = 0;
  // Queues the render of the target as a job with its progress window; the
  // job takes the target's class and template. S_OK once queued.
  virtual HRESULT StartRender(QZPROJECT* project, RenderTarget* target) = 0;
  // Pumps messages until no job is pending; the progress window of a wizard
  // render closes at the end (the wizard's own last page follows).
  virtual void WaitIdle() = 0;
  // 0 after a successful last job, 1 after a cancelled one, 2 after a failure.
  virtual int ExitCode() = 0;
  virtual BOOL IsBusy() = 0;
  virtual void CancelCurrent() = 0;
  // Non-zero when the folder is usable; may rewrite it after asking the user.
  virtual BOOL ValidateFolder(HWND owner, wchar_t* folder, int size) = 0;
  // The main frame and its floating windows.
  virtual void EnableFrameWindows(BOOL enable) = 0;
  // The shell's modal-busy count while the wizard hides its sheet.
  virtual void AddModalBusy(int delta) = 0;
  // The frame's busy overlay around the data CD's burn passes.
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  // Tells the control surfaces that a modal wizard opens (1) or closed (0).
  virtual void SetModalDialog(int open) = 0;
  // The publishing component's mail: E_NOINTERFACE when it is not loaded.
  virtual HRESULT SendMail(HWND owner, const wchar_t* attachment, const wchar_t* subject, const wchar_t* body) = 0;
  // Opens a help topic.
  virtual void ShowHelp(HWND owner, int topic) = 0;
  // Opens a file or folder with its program (the shell's default verb), and
  // starts a program with parameters: TRUE when the shell started it.
  virtual BOOL OpenFile(HWND owner, const wchar_t* path) = 0;
  virtual BOOL StartProgram(HWND owner, const wchar_t* program, const wchar_t* parameters) = 0;
  // The save or open dialog (MakeMovie_FileDialog): TRUE when the user chose a file into `path`.
  virtual BOOL ChooseFile(HWND owner, BOOL save, wchar_t* path, int size, const wchar_t* filter,
                          const wchar_t* extension, const wchar_t* folder, DWORD flags) = 0;

 protected:
  ~IMakeMovieHost() = default;
};

// The system's save or open dialog titled "select a file path": `filter` holds
// "text\tpattern\t" pairs, `extension` the default one (or null), `folder`
// the first folder (or null).
BOOL MakeMovie_FileDialog(HWND owner, BOOL save, wchar_t* path, int size, const wchar_t* filter,
                          const wchar_t* extension, const wchar_t* folder, DWORD flags);

// Installs the host (null takes it back) and returns the one it replaces.
IMakeMovieHost* MakeMovie_InstallHost(IMakeMovieHost* host);
// The installed host, or a quiet one: no frame, renders at once on the
// calling thread, folders accepted as they are, no mail.
IMakeMovieHost* MakeMovie_Host();

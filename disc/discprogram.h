// What disc output asks of the program above it: adding an extracted file
// to the current project's media, showing the Project Media window, the
// main frame's busy overlay around a rip and a disc-at-once burn, and the
// count of renders in progress around a burn (autosave and the deferred work
// wait while one runs). The shell implements it
// (shell/commands/discprogramservice.cpp); start-up installs it.
#pragma once

#include <windows.h>

struct IDiscProgram {
  // The file among the current project's media: S_OK, or why not.
  virtual HRESULT AddMediaToProject(const wchar_t* path) = 0;
  // Opens the Project Media window or brings it forward.
  virtual void ShowProjectMedia() = 0;
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  // A burn reads the mix from its start to its end: it counts as a render.
  virtual void RenderStarted() = 0;
  virtual void RenderFinished(HRESULT result) = 0;

 protected:
  ~IDiscProgram() = default;
};

// Installs the implementation (null takes it back) and returns the one it
// replaces. Without one nothing is added (E_NOTIMPL) and nothing is shown.
IDiscProgram* Disc_InstallProgram(IDiscProgram* program);
IDiscProgram& Disc_Program();

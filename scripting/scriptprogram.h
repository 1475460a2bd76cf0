// What the script objects ask of the program around them: saving the
// current project, the frame's busy overlay, waiting for background jobs,
// the refresh after a run, window layouts and help topics. The shell implements it
// (shell/startup/scriptprogramservice.cpp).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzrenderinterfaces.h"

// A script's choices for a render beside its path and range (read from the
// script's options object by scripting/render/renderoptions.h).
struct ScriptRenderOptions {
  bool stretchToFrame = false;  // the video fills the output's frame, whatever its shape (no bars)
  bool loopRegionOnly = false;  // the timeline's time selection in place of the call's range (none: the whole project)
  bool embedProjectPath = false;  // the file names the project it was rendered from (a saved project's only)
  bool wait = true;             // the call returns once the render has ended; off: once it is queued
};

struct QZPROJECT;

class IScriptProgram {
 public:
  // The current project under its own name (empty path) or under `path`;
  // QZ_E_CANCELLED when the user cancelled a save dialog.
  virtual HRESULT SaveProject(const wchar_t* path) = 0;
  // Under `path`, which becomes the project's name.
  virtual HRESULT SaveProjectAs(const wchar_t* path) = 0;
  // Under the name the user chooses in the project's save dialog, which the
  // project then takes; QZ_E_CANCELLED when the user cancelled it.
  virtual HRESULT SaveProjectAsChosen() { return E_NOTIMPL; }
  // A copy under `path`: the project keeps its own name and its unsaved state.
  virtual HRESULT SaveProjectCopy(const wchar_t* path) = 0;
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  virtual void WaitForJobs() = 0;
  // The running background job (a render not waited for, a save) cancelled
  // as its progress window's Cancel does; false when no job runs.
  virtual bool CancelRunningJob() { return false; }
  // A run ended: the pending refresh reaches the views.
  virtual void AfterRun() = 0;
  // The main frame's window, or null.
  virtual HWND FrameWindow() = 0;
  // The current project rendered into the file (a whole path the caller
  // checked) through the template (the caller's), over [start, start +
  // length) when the length is not 0, with the script's choices; with
  // `options.wait` returns once the render has ended, with its result
  // (QZ_E_CANCELLED when the user cancelled it), else once it is queued.
  virtual HRESULT Render(const wchar_t* path, const QZTEMPLATE* format, int64_t start, int64_t length,
                         const ScriptRenderOptions& options) = 0;
  // A new, empty project in place of the current one; `ask`: the user is
  // asked first about unsaved changes. S_OK made, 1 when the user kept the
  // current project, or the failure.
  virtual HRESULT NewProject(bool ask) = 0;
  // Whether to save the script editor's unsaved text first (its file's path,
  // empty for an untitled script): IDYES, IDNO or IDCANCEL.
  virtual int AskSaveScript(const wchar_t* path) = 0;
  // The template editor over the frame on a copy of `start`: S_OK with
  // `edited` the template the user made, kept as one of the user's (as the
  // render dialogs' Customize keeps it); S_FALSE when the user cancelled.
  // A program without the editor answers E_NOTIMPL.
  virtual HRESULT CustomizeTemplate(const QZTEMPLATE* start, QZTEMPLATE* edited) {
    (void)start;
    (void)edited;
    return E_NOTIMPL;
  }
  // The window layout file applied to the frame; a file that cannot be read
  // or applied: the program's layout message shown (S_OK after it for the
  // errors the user can act on), else the error.
  virtual HRESULT LoadWindowLayout(const wchar_t* path) {
    (void)path;
    return E_NOTIMPL;
  }
  // The help topic asked for over `owner` (null: the main frame): S_OK when
  // shown, S_FALSE when there was nowhere to show it.
  virtual HRESULT ShowHelp(HWND owner, int topic) {
    (void)owner;
    (void)topic;
    return E_NOTIMPL;
  }
  // The Channel Mapping dialog over `owner` (null: the main frame) on the
  // project: S_OK when closed with OK, S_FALSE otherwise.
  virtual HRESULT ShowMultichannelBuses(HWND owner, QZPROJECT* project) {
    (void)owner;
    (void)project;
    return E_NOTIMPL;
  }
  // The audio and video plug-in lists built again from the plug-ins
  // installed now (the stored VST folders scanned again), as the Plug-In
  // Manager's changes rebuild them: an open Plug-In Manager shows them and
  // the control surfaces are told. S_OK, or the failure.
  virtual HRESULT RebuildPlugInLists() { return E_NOTIMPL; }

 protected:
  ~IScriptProgram() = default;
};

// Installs the implementation (null takes it back); returns the previous
// one. Without one: saves give E_UNEXPECTED, there is no frame, and the
// other calls do nothing.
IScriptProgram* ScriptProgram_Install(IScriptProgram* program);
IScriptProgram& ScriptProgram();

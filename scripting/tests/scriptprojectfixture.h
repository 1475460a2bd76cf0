// A current project with its undo store for scripts to run against: the
// undo recorder installed, a stand-in program with a frame window, and the
// project made current for the run; all undone at the end.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzerrortext.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "mediapool/mediabinsmodelservice.h"
#include "model/services/markerstreams.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "persistence/undobuffer.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/undorecordermodelservice.h"
#include "scripting/host.h"
#include "scripting/objects/objectfactories.h"
#include "scripting/paths.h"
#include "scripting/scriptprogram.h"

namespace scripttest {

// Gives one char for each wchar_t, so the length stays the same: units of 128 and up become '?',
// and a four-letter word with one accented letter comes out as three letters and a '?'.
inline std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// The saves and job calls answer at once and do nothing; what a test needs to see is kept in the
// public fields, which it may also set before a run to choose the answers.
class StandInProgram final : public IScriptProgram {
 public:
  HRESULT SaveProject(const wchar_t*) override { return S_OK; }
  HRESULT SaveProjectAs(const wchar_t*) override { return S_OK; }
  HRESULT SaveProjectCopy(const wchar_t*) override { return S_OK; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void WaitForJobs() override {}
  void AfterRun() override {}
  HWND FrameWindow() override { return frame; }
  // Each render asked for is recorded with its range and the script's
  // choices; it answers `renderResult`.
  HRESULT Render(const wchar_t* path, const QZTEMPLATE*, int64_t start, int64_t length,
                 const ScriptRenderOptions& options) override {
    // The braces follow the order of RenderAsked's fields, not of the parameters: options come
    // before start and length. A null path is kept as an empty one, and the template is not kept.
    renders.push_back({path ? path : L"", options, start, length});
    return renderResult;
  }
  int AskSaveScript(const wchar_t*) override { return IDCANCEL; }
  HRESULT NewProject(bool) override { return E_NOTIMPL; }
  // The layout and help asks are recorded; the layout answers `layoutResult`.
  HRESULT LoadWindowLayout(const wchar_t* path) override {
    // A null path is written as "<null>" so that a test can tell it from an empty one.
    layoutPaths.push_back(path ? path : L"<null>");
    return layoutResult;
  }
  HRESULT ShowHelp(HWND owner, int topic) override {
    helpOwner = owner;
    helpTopics.push_back(topic);
    return frame ? S_OK : S_FALSE;
  }
  // Each rebuild of the plug-in lists counted; it answers `rebuildResult`.
  HRESULT RebuildPlugInLists() override {
    ++rebuilds;
    return rebuildResult;
  }
  HWND frame = nullptr;
  HRESULT layoutResult = S_OK;
  int rebuilds = 0;
  HRESULT rebuildResult = S_OK;
  std::vector<std::wstring> layoutPaths;
  HWND helpOwner = nullptr;
  std::vector<int> helpTopics;
  // A render is refused until a test sets another result, yet it is recorded either way.
  HRESULT renderResult = E_NOTIMPL;
  struct RenderAsked {
    std::wstring path;
    ScriptRenderOptions options;
    int64_t start = 0, length = 0;
  };
  std::vector<RenderAsked> renders;
};

class ScriptProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tavro-scriptobjects-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    // The folder is set before NewProject makes the undo store, and its name carries the process
    // id so that test programs running side by side keep apart.
    UndoFiles_SetFolder(folder_.c_str());
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    ModelServices_SetMediaBins(MediaBins_ModelService());
    // A message-only window: it has a handle and a message queue but does not appear on the
    // screen.
    program_.frame = CreateWindowExW(0, L"STATIC", L"frame", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    savedProgram_ = ScriptProgram_Install(&program_);
    ScriptObjects_InstallFactories();
    project = NewProject();
    ASSERT_NE(project, nullptr);
    savedProject_ = App_CurrentProject;
    App_CurrentProject = project;
    ScriptEdits_AllowOutsideUndo(false);
    QzErrorHandler_DetailsTake();
  }
  void TearDown() override {
    QzErrorHandler_DetailsTake();
    App_CurrentProject = savedProject_;
    // gtest calls TearDown even when an ASSERT ended SetUp early, so the project may still be null
    // here.
    if (project) Project_Destroy(project, TRUE, TRUE);
    ScriptObjects_UninstallFactories();
    ScriptProgram_Install(savedProgram_);
    // The window goes after the earlier program is back, so the installed program does not hold a
    // destroyed frame.
    DestroyWindow(program_.frame);
    ModelServices_SetUndoRecorder(nullptr);
    ModelServices_SetMarkerStreams(nullptr);
    ModelServices_SetMediaBins(nullptr);
    UndoFiles_SetFolder(nullptr);
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
      do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
      while (FindNextFileW(walk, &found));
      // An open search handle would keep the folder from being removed below.
      FindClose(walk);
    }
    RemoveDirectoryW(folder_.c_str());
  }
  // A project with its undo store; null on failure.
  static QZPROJECT* NewProject() {
    QZPROJECT* made = Project_Create(FALSE, 0);
    // Without a store the new project is destroyed here, so a caller that gets null has nothing to
    // free.
    if (made && !UndoBuffer_Store(made)) {
      Project_Destroy(made, TRUE, TRUE);
      return nullptr;
    }
    return made;
  }
  // Taking the lines also clears them, so a second call gives just what was added since the first.
  static std::wstring Details() {
    std::wstring all;
    for (const std::wstring& line : QzErrorHandler_DetailsTake()) all += line + L"\n";
    return all;
  }
  // Runs JScript text as one script run (one undo step).
  HRESULT Run(const std::wstring& text, const std::wstring& arguments = L"", const wchar_t* name = L"test.js") {
    return ScriptingHost_RunScriptText(text.c_str(), kScriptLanguageJScript, false, arguments.c_str(), name);
  }

  QZPROJECT* project = nullptr;

 protected:
  StandInProgram program_;

 private:
  std::wstring folder_;
  IScriptProgram* savedProgram_ = nullptr;
  QZPROJECT* savedProject_ = nullptr;
};

}  // namespace scripttest

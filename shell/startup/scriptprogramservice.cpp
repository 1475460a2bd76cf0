#include "shell/startup/scriptprogramservice.h"

#include <cwchar>

#include "effectsui/plugintree/pluginlists.h"
#include "framework/appprefs.h"
#include "kernel/fileio/writers/renderformat.h"
#include "render/rendercore.h"
#include "render/rendertemplates.h"
#include "scripting/host.h"
#include "scripting/render/renderer.h"
#include "scripting/scriptprogram.h"
#include "shell/app/framecontext.h"
#include "shell/app/questionbox.h"
#include "shell/app/refresh.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/timelineview.h"
#include "persistence/projectfile.h"
#include "shell/files/projectfilejobs.h"
#include "shell/files/render/multichannelbusdialog.h"
#include "shell/files/projectfiles.h"
#include "shell/files/render/renderjob.h"
#include "shell/files/render/templateeditor.h"
#include "shell/layouts/windowlayouts.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/jobs/helptopic.h"
#include "shell/jobs/jobmanager.h"
#include "shell/jobs/scriptjob.h"
#include "shell/jobs/statusbar.h"

namespace {

constexpr UINT IDS_SAVE_SCRIPT = 18350;  // "Save the current script?"

class ShellScriptProgram final : public IScriptProgram {
 public:
  HRESULT SaveProject(const wchar_t* path) override {
    return path && *path ? App_SaveProjectAs(path) : App_SaveProject();
  }
  HRESULT SaveProjectAs(const wchar_t* path) override { return App_SaveProjectAs(path); }
  HRESULT SaveProjectAsChosen() override { return App_SaveProjectAsChosen(); }
  // The project file written under the path; the project's own name, its
  // untitled state and its unsaved changes stay as they were.
  HRESULT SaveProjectCopy(const wchar_t* path) override {
    QZPROJECT* project = App_CurrentProject;
    if (!project) return E_FAIL;
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return E_INVALIDARG;
    if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
    wchar_t name[MAX_PATH];
    lstrcpynW(name, project->path, MAX_PATH);
    const int32_t untitled = project->untitled;
    const HRESULT hr = ProjectFileJobs_Save(project, full, kProjectSaveAs, FALSE);
    lstrcpynW(project->path, name, MAX_PATH);
    project->untitled = untitled;
    return hr;
  }
  void BeginBusy() override { Frame_BeginBusy(nullptr); }
  void EndBusy() override { Frame_EndBusy(nullptr); }
  void WaitForJobs() override {
    if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  }
  void AfterRun() override { App_FlushPendingRefresh(); }
  bool CancelRunningJob() override { return JobManager_CancelCurrent() != nullptr; }
  HWND FrameWindow() override { return Frame_GetWindow(); }
  // As the command line's render: the render job with its progress window,
  // waited for unless the script said not to. The loop region is Render
  // As's: the timeline's time selection.
  HRESULT Render(const wchar_t* path, const QZTEMPLATE* format, int64_t start, int64_t length,
                 const ScriptRenderOptions& options) override {
    QZPROJECT* project = App_CurrentProject;
    if (!project || !format || !path) return E_FAIL;
    if (wcslen(path) >= MAX_PATH) return E_INVALIDARG;
    App_FlushPendingRefresh();  // the script's changes reach the project's views first
    if (options.loopRegionOnly) Timeline_GetTimeSelection(&start, &length);
    RenderTarget target;
    RenderTarget_Init(&target);
    HRESULT hr = ScriptRender_FindClass(format->classId, &target.fileClass);
    if (SUCCEEDED(hr)) {
      lstrcpynW(target.path, path, MAX_PATH);
      target.fileClass->GetOutputKinds(&target.kinds);
      target.format = QzFio_CopyTemplate(format);
      target.loopRegionOnly = length > 0;
      target.start = start;
      target.length = length;
      target.multichannelRouting = Render_ProjectRoutesBuses(project);  // the project's switch
      target.stretchToFrame = options.stretchToFrame ? 1 : 0;
      const wchar_t* projectPath = Project_GetFilePath(project);
      const bool titled = projectPath && projectPath[0];
      target.linkMode = options.embedProjectPath && titled ? RENDER_LINK_EMBED : RENDER_LINK_NONE;
      // The render job stops what plays, records or monitors first, as for Render As.
      hr = target.format ? RenderJob_Start(project, &target, options.wait ? TRUE : FALSE) : E_OUTOFMEMORY;
    }
    RenderTarget_Free(&target);
    return hr;
  }
  HRESULT NewProject(bool ask) override { return App_NewProject(ask ? TRUE : FALSE); }
  // As the Render As dialog's Customize: what the editor makes is kept as the user's.
  HRESULT CustomizeTemplate(const QZTEMPLATE* start, QZTEMPLATE* edited) override {
    if (!start || !edited) return E_POINTER;
    if (TemplateEditorDlg_Run(Frame_GetWindow(), start, edited) != IDOK) return S_FALSE;
    return Render_SaveCustomTemplate(edited);
  }
  // As View > Window Layouts > Load: scaled from the work area it was saved on.
  HRESULT LoadWindowLayout(const wchar_t* path) override {
    FrameContext* frame = Frame_GetContext();
    if (!frame || !Frame_GetWindow()) return E_UNEXPECTED;
    return Frame_LoadLayoutFile(frame, path, true);
  }
  // As a window's context help: the topic in the status bar.
  HRESULT ShowHelp(HWND owner, int topic) override {
    HWND frame = Frame_GetWindow();
    if (!frame || !StatusBar_GetWindow()) return S_FALSE;
    QzHelp_ContextHelp(1, owner ? owner : frame, topic, kHelpContextTopic, 0);
    return S_OK;
  }
  HRESULT ShowMultichannelBuses(HWND owner, QZPROJECT* project) override {
    return MultichannelBusDialog_Show(owner ? owner : Frame_GetWindow(), project) ? S_OK : S_FALSE;
  }
  HRESULT RebuildPlugInLists() override { return PlugInLists_Rescan() ? S_OK : E_FAIL; }
  int AskSaveScript(const wchar_t* path) override {
    constexpr UINT kAsk = MB_YESNOCANCEL | MB_ICONQUESTION;
    return path && *path ? App_AskQuestionAbout(Frame_GetWindow(), IDS_SAVE_CHANGES, path, kAsk)
                         : App_AskQuestion(Frame_GetWindow(), IDS_SAVE_SCRIPT, kAsk);
  }
};

class ShellScriptFileRunner final : public IScriptFileRunner {
 public:
  HRESULT Run(const wchar_t* path, const wchar_t* arguments) override {
    return ScriptingHost_RunScriptPath(path, arguments);
  }
};

ShellScriptProgram g_program;
ShellScriptFileRunner g_runner;

}  // namespace

IScriptProgram* ScriptProgram_Service() { return &g_program; }
IScriptFileRunner* ScriptFileRunner_Service() { return &g_runner; }

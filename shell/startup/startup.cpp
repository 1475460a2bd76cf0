#include "shell/startup/startup.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <new>
#include <string>

#include "framework/application.h"
#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzmetric.h"
#include "kernel/fileio/writers/templatestore.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "model/core/folderpaths.h"
#include "persistence/undobuffer.h"
#include "shell/app/appservices.h"
#include "shell/frame/commandline.h"
#include "shell/app/crashreport.h"
#include "shell/frame/frame.h"
#include "shell/frame/framedocks.h"
#include "shell/app/framemessages.h"
#include "preview/previewwindow/previewviewstore.h"
#include "render/rendertemplates.h"
#include "shell/startup/instancehandover.h"
#include "shell/startup/resetquestion.h"
#include "shell/app/palette.h"
#include "shell/prefs/prefsstore.h"
#include "prefs/prefapply.h"
#include "shell/app/programstate.h"
#include "shell/app/shellstrings.h"
#include "shell/app/splashscreen.h"
#include "shell/app/startuptrace.h"
#include "shell/app/unattendedreport.h"
#include "shell/files/render/previewinplayer.h"
#include "shell/files/render/takemarkers.h"
#include "shell/layouts/windowset.h"
#include "shell/startup/startupfailure.h"
#include "shell/startup/startupsequence.h"
#include "skins/skincolours.h"
#include "skins/wskynlook.h"
#include "skins/wskynmanager.h"
#include "timeline/view/layout/trackviewbarpaint.h"
#include "ui/images/dibwic.h"
#include "ui/toolbars/toolbarlayouts.h"

namespace {

constexpr UINT kErrorOperationStartup = 26;
constexpr UINT kErrorOperationCommandLine = 45213;  // "... could not carry out its command line."
// The exit code of a second instance whose line the running program did not take.
constexpr int kExitLineNotHandedOver = 3;
int g_startupExitCode = 0;
constexpr int kFramePlacementMetric = 100;
constexpr int kPlacementKind = 2;
constexpr DWORD kCommonControlClasses = 0x16FF;
const wchar_t kApplicationKey[] = L"Application";
const wchar_t kPluginManagerKey[] = L"Plug-In Manager.1";
const wchar_t kTemplateLogName[] = L"Render Templates.log";
const wchar_t kTakeRenderLogName[] = L"Take Renders.log";

// The application object of the program.
class CQzTavroApp : public CQzApp {
 public:
  CQzAppInfo info;
};

CQzTavroApp* g_app = nullptr;

// Whether each step of the sequence runs: 1 running, 0 not, -1 not built.
int g_beforeState[64];
int g_afterState[16];

void CloseSplashForFailure() { Splash_Close(); }

// This run's lines on the stored custom templates it leaves out, and on the
// take renders that go on without their markers, in the product's local data
// folder (a file of their own each run).
void OpenRunLog(CLog& log, const wchar_t* fileName) {
  wchar_t folder[MAX_PATH] = {};
  App_VersionedFolder(CSIDL_LOCAL_APPDATA, folder);
  if (!folder[0] || (SHCreateDirectoryExW(nullptr, folder, nullptr) != ERROR_SUCCESS && !Path_IsDirectory(folder)))
    return;
  wchar_t path[MAX_PATH] = {};
  QzCchPrintF(path, MAX_PATH, 0, L"%s\\%s", folder, fileName);
  DeleteFileW(path);
  log.Open(path);
}

// The common failure exit: told, and a command line's job waiting on the
// start-up makes the process end with a failure code.
HRESULT FailStartup(HRESULT hr) {
  CloseSplashForFailure();
  g_startupExitCode = StartupFailure_Report(kErrorOperationStartup, hr);
  return hr;
}

// Runs the steps in order; a failing step ends start-up with its result.
HRESULT RunSteps(const StartupStep* steps, int count, int* states) {
  for (int i = 0; i < count; ++i) {
    states[i] = steps[i].start ? 0 : -1;
    if (!steps[i].start) continue;
    if (steps[i].statusStringId) Splash_SetStatusText(steps[i].statusStringId);
    const HRESULT hr = steps[i].start();
    StartupTrace_Mark(steps[i].name);
    if (FAILED(hr)) return hr;
    states[i] = 1;
  }
  return S_OK;
}

void StopSteps(const StartupStep* steps, int count, int* states) {
  for (int i = count - 1; i >= 0; --i) {
    if (states[i] == 1 && steps[i].stop) steps[i].stop();
    if (states[i] == 1) states[i] = 0;
  }
}

void DefineTextTokens() {
  for (const wchar_t* token : {L"AppName", L"AppName.ForPaths", L"AppName.Full", L"AppName.Title"}) {
    QzLang_DefineToken(token, kProductName);
  }
  lstrcpynW(g_appState.title, kProductName, 64);
  QzErrorHandler_SetCaption(g_appState.title);
}

// The start-up box names the settings key that could not be opened and the
// system's reason.
void AddSettingsKeyDetail(HQZMETRIC parent, const wchar_t* name, HRESULT hr) {
  std::wstring line = L"HKEY_CURRENT_USER\\";
  line += QzMetric_GetPath(parent);
  line += L"\\";
  line += name;
  line += L": ";
  line += QzErrorHandler_CodeText(hr);
  QzErrorHandler_DetailsAddString(hr, line.c_str());
}

HRESULT OpenSettings() {
  HQZMETRIC root = nullptr;
  HRESULT hr = QzMetric_Open(kProductName, kProductVersion, nullptr, &root);
  if (FAILED(hr)) {
    QzErrorHandler_DetailsAddString(hr, QzErrorHandler_CodeText(hr).c_str());
    return hr;
  }
  hr = QzMetric_OpenSubKey(root, kApplicationKey, &g_appState.applicationKey);
  if (FAILED(hr)) AddSettingsKeyDetail(root, kApplicationKey, hr);
  QzMetric_Close(root);
  if (FAILED(hr)) return hr;
  Toolbar_SetLayoutStore(g_appState.applicationKey);
  hr = QzMetric_OpenSubKey(g_appState.applicationKey, kPluginManagerKey, &g_appState.pluginManagerKey);
  if (FAILED(hr)) AddSettingsKeyDetail(g_appState.applicationKey, kPluginManagerKey, hr);
  return hr;
}

WINDOWPLACEMENT LoadFramePlacement() {
  WINDOWPLACEMENT placement{sizeof(placement)};
  placement.showCmd = SW_SHOWNORMAL;
  const HRESULT hr = QzLoadWindowPlacement(g_appState.applicationKey, kFramePlacementMetric, kPlacementKind, &placement);
  if (FAILED(hr)) {
    // A first start (or a placement that cannot be read): the default
    // layout's own placement, maximised, which its dock columns are made for.
    Frame_DefaultPlacement(&placement, WindowSet_CurrentScreen());
    return placement;
  }
  if (hr == S_FALSE) placement.showCmd = SW_SHOWMAXIMIZED;
  // Keep the window on a screen that exists now.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT& r = placement.rcNormalPosition;
  RECT visible{};
  if (!IntersectRect(&visible, &r, &work) || r.right - r.left < 100 || r.bottom - r.top < 100) {
    r = RECT{0, 0, 0, 0};
  }
  return placement;
}

}  // namespace

HRESULT App_CreateFrameworkApp(HINSTANCE instance) {
  if (!(g_appState.flags & APPF_SPLASH_FROM_COMMAND_LINE)) {
    App_SetFlag(APPF_SHOW_SPLASH, g_appPrefs.startup.hideSplash == 0);
  }
  if (App_HasFlag(APPF_NO_WINDOW) && App_HasFlag(APPF_ONE_TIME_INIT)) return S_OK;
  auto* app = new (std::nothrow) CQzTavroApp();
  if (!app) return E_OUTOFMEMORY;
  lstrcpynW(app->info.productName, kProductName, 260);
  lstrcpynW(app->info.makerName, kMakerName, 260);
  lstrcpynW(app->info.versionText, kVersionText, 260);
  app->info.version = kProductVersion;
  const HRESULT hr = app->Init(instance, g_appState.language, &app->info);
  if (FAILED(hr)) {
    delete app;
    if (g_pQzApp == app) g_pQzApp = nullptr;
    return hr;
  }
  g_app = app;
  // The strip's bars draw by the skin manager's theme record, so that they
  // follow the program's visual-style setting.
  if (CQzWSkynManager* skins = WSkyn_SkinLook()->Manager()) TrackView_SetBarTheme(skins->GetThemeData());
  INITCOMMONCONTROLSEX controls{sizeof(controls), kCommonControlClasses};
  InitCommonControlsEx(&controls);
  return S_OK;
}

void App_DestroyFrameworkApp() {
  if (!g_app) return;
  TrackView_SetBarTheme(nullptr);
  g_app->Exit();
  delete g_app;
  g_app = nullptr;
  g_pQzApp = nullptr;
}

HWND App_InitInstance(HINSTANCE instance) {
  ZeroMemory(&g_appState, sizeof(g_appState));
  g_appState.instance = instance;
  g_appState.guiThreadId = GetCurrentThreadId();
  App_GuiThreadId = g_appState.guiThreadId;
  InitializeCriticalSection(&g_appState.lock);
  g_appState.lockReady = TRUE;
  lstrcpynW(g_appState.versionText, kVersionText, 64);

  StartupTrace_Begin();
  // The line's flags first: a start-up that fails at any step knows whether
  // a job of the line waited on it, and whom to tell.
  CommandLine_ReadEarlyFlags();
  // In no-window mode the kernel's boxes tell their texts to the notify
  // window and the standard error output.
  if (App_HasFlag(APPF_NO_WINDOW)) QzErrorHandler_InstallBox(Unattended_Box());
  if (FAILED(OleInitialize(nullptr))) {
    FailStartup(E_UNEXPECTED);
    return nullptr;
  }
  // The picture decoders of the skins' images (and every other picture read
  // through ui/images/dibwic.h); without them the program runs on, each picture failing.
  QzInitWIC();
  Crashnote_Initialize(1);
  Crashnote_AddText(L"Testing logging of error report facility %d", 1);
  GetSystemInfo(&g_appState.systemInfo);

  // Language: the program's own string tables in the user's language.
  if (FAILED(QzLang_Open(nullptr, 0, &g_appState.language))) {
    FailStartup(E_FAIL);
    return nullptr;
  }
  QzLang_SetCurrent(g_appState.language);
  StartupTrace_Mark(L"OLE, picture decoders and language");
  HWND other = FindWindowW(kFrameClassName, nullptr);
  g_appState.otherInstanceRunning = other != nullptr;
  DefineTextTokens();

  // A second instance hands its command line to the running one and ends.
  if (other) {
    const HRESULT handed = InstanceHandover_Send(other, GetCommandLineW());
    if (handed == S_OK) return nullptr;
    // The running program is up but did not take the line (it gave no
    // answer): run here, the line would act on a new project of this
    // instance's own (a save would write an empty project where the user
    // asked for the running one's). It is told, and nothing runs.
    if (FAILED(handed) && IsWindow(other)) {
      QzErrorHandler_MsgBox(nullptr, MB_ICONWARNING, kErrorOperationCommandLine, handed, nullptr, 0);
      g_startupExitCode = kExitLineNotHandedOver;
      return nullptr;
    }
  }

  StartupTrace_Mark(L"command line and other instance");
  // Shift and Ctrl held at start: the offer to reset the preferences, or to
  // delete every stored setting, before any is read.
  const bool resetAsked = ResetQuestion_Apply(ResetQuestion_AskAtStart());
  if (FAILED(OpenSettings())) {
    FailStartup(QZ_E_SYSOBJECT);
    return nullptr;
  }
  BOOL reset = resetAsked ? TRUE : FALSE;
  AppPrefs_Load(&g_appPrefs, &reset);
  if (reset) App_SetFlag(APPF_PREFS_RESET, true);
  // The folder table of projects that name none, chosen once for the run by
  // the switch that gives new projects folders of their own.
  FolderTable_ChooseDefault(g_appPrefs.useProjectFolderPrefs);
  if (!reset) PreviewViewOptions_Load(g_appState.applicationKey, &g_previewPrefs, &g_snapshotPrefs);
  AppPrefs_ApplyColourSet();
  Preferences_PushToKernel(g_appPrefs);
  // A damaged stored template is left out with a line in the template log; the built-in ones are always there.
  StartupTrace_Mark(L"settings and preferences");
  OpenRunLog(QzFio_TemplateStoreLog(), kTemplateLogName);
  OpenRunLog(TakeRender_Log(), kTakeRenderLogName);
  RenderTemplateMRU_Init(g_appState.applicationKey, int32_t(g_appPrefs.startup.maxTemplateMruEntries));
  // Undo files live in the temporary-files folder; a crashed run's go when no other instance is up.
  UndoFiles_SetFolder(g_appPrefs.startup.tempFolder);
  if (!g_appState.otherInstanceRunning) UndoBuffer_DeleteStaleFiles(nullptr);
  // So do the files an earlier Preview in Player left.
  if (!g_appState.otherInstanceRunning) PreviewFiles_CleanUp(nullptr);

  StartupTrace_Mark(L"template list, stale undo and preview files");
  HRESULT hr = App_CreateFrameworkApp(instance);
  if (FAILED(hr)) {
    FailStartup(hr);
    return nullptr;
  }
  StartupTrace_Mark(L"application object, skin and common controls");
  const WINDOWPLACEMENT placement = LoadFramePlacement();
  Splash_Show(&placement);
  StartupTrace_Mark(L"frame placement and splash");
  if (App_HasFlag(APPF_ONE_TIME_INIT)) {
    Splash_Close();
    return nullptr;
  }

  int count = 0;
  const StartupStep* steps = StartupSequence_BeforeFrame(&count);
  hr = RunSteps(steps, count, g_beforeState);
  if (FAILED(hr)) {
    FailStartup(hr);
    return nullptr;
  }

  Splash_SetStatusText(IDS_STARTUP_USER_INTERFACE);
  // The frame is made hidden and shows once the splash has been up long
  // enough: its floating tool windows wait for it, not standing alone meanwhile.
  if (!App_HasFlag(APPF_NO_WINDOW)) FrameDocks_HoldFloatingWindows(nullptr);
  HWND frame = Frame_Create(instance, &placement);
  StartupTrace_Mark(L"main frame and its layout");
  if (!frame) {
    CloseSplashForFailure();
    g_startupExitCode = StartupFailure_ReportForJobsOnly(kErrorOperationStartup, E_FAIL);
    return nullptr;
  }
  g_appState.ranWithUserInterface = !App_HasFlag(APPF_NO_WINDOW);

  const StartupStep* after = StartupSequence_AfterFrame(&count);
  hr = RunSteps(after, count, g_afterState);
  if (FAILED(hr)) {
    FailStartup(hr);
    return nullptr;
  }

  Splash_SetStatusText(IDS_STARTUP_WINDOWS);
  if (App_HasFlag(APPF_NO_WINDOW)) {
    // Hidden and small, kept on the desktop.
    constexpr int kMargin = 80, kWidth = 480, kHeight = 120;
    SetWindowPos(frame, nullptr, kMargin, kMargin, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  } else {
    WINDOWPLACEMENT shown = placement;
    shown.length = sizeof(shown);
    if (shown.rcNormalPosition.right > shown.rcNormalPosition.left) {
      shown.showCmd = SW_HIDE;
      SetWindowPlacement(frame, &shown);
    }
    FrameDocks_HoldFloatingWindows(Frame_GetContext());  // those the steps after the frame opened too
    StartupTrace_Mark(L"frame placed hidden");
    Splash_WaitForMinimumTime();
    StartupTrace_Mark(L"splash's minimum time");
    ShowWindow(frame, placement.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(frame);
    StartupTrace_Mark(L"frame shown and painted");
  }
  PostMessageW(frame, FRAME_MSG_INIT_COMPLETE, reinterpret_cast<WPARAM>(Splash_GetWindow()), 0);
  // The splash would hand the foreground to the frame from its own thread
  // while this thread waits for it to end: the frame is made known after it.
  Splash_Close();
  if (g_app) g_app->SetMainWnd(frame);
  if (!App_HasFlag(APPF_NO_WINDOW)) SetForegroundWindow(frame);
  StartupTrace_Mark(L"splash closed, frame to the foreground");
  return frame;
}

int App_ExitInstance(HINSTANCE instance, int exitCode) {
  int count = 0;
  const StartupStep* after = StartupSequence_AfterFrame(&count);
  StopSteps(after, count, g_afterState);
  Frame_Teardown(instance);

  const StartupStep* steps = StartupSequence_BeforeFrame(&count);
  // The preference block is saved before the job manager goes, as the
  // teardown order has it; the other steps follow in reverse.
  if (g_appState.ranWithUserInterface && !App_HasFlag(APPF_NO_WINDOW) && g_appState.applicationKey) {
    AppPrefs_Save(&g_appPrefs);
    SkinColourPrefs_Save(g_appState.applicationKey, g_skinColourPrefs);
    PreviewViewOptions_Save(g_appState.applicationKey, g_previewPrefs, g_snapshotPrefs);
  }
  RenderTemplateMRU_SaveAndFree(g_appState.ranWithUserInterface && !App_HasFlag(APPF_NO_WINDOW) &&
                                g_appState.applicationKey);
  QzFio_TemplateStoreLog().Close();
  TakeRender_Log().Close();
  StopSteps(steps, count, g_beforeState);

  App_DestroyFrameworkApp();
  Splash_Close();
  CommandLine_ClearModules();
  if (g_appState.language) {
    QzLang_SetCurrent(nullptr);
    QzLang_Close(g_appState.language);
    g_appState.language = nullptr;
  }
  if (g_appState.pluginManagerKey) QzMetric_Close(g_appState.pluginManagerKey);
  Toolbar_SetLayoutStore(nullptr);
  if (g_appState.applicationKey) QzMetric_Close(g_appState.applicationKey);
  g_appState.pluginManagerKey = g_appState.applicationKey = nullptr;
  QzErrorHandler_InstallBox(nullptr);
  App_DestroyPalette();
  QzDeInitWIC();
  OleUninitialize();
  if (g_appState.restartRequested) {
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH)) {
      ShellExecuteW(nullptr, nullptr, self, L"", nullptr, SW_SHOW);
    }
  }
  if (g_appState.lockReady) {
    DeleteCriticalSection(&g_appState.lock);
    g_appState.lockReady = FALSE;
  }
  return exitCode;
}

int Startup_StepCount() {
  int before = 0, after = 0;
  StartupSequence_BeforeFrame(&before);
  StartupSequence_AfterFrame(&after);
  return before + after;
}

const wchar_t* Startup_StepName(int index) {
  int before = 0, after = 0;
  const StartupStep* a = StartupSequence_BeforeFrame(&before);
  const StartupStep* b = StartupSequence_AfterFrame(&after);
  if (index < 0) return L"";
  if (index < before) return a[index].name;
  if (index < before + after) return b[index - before].name;
  return L"";
}

int Startup_StepState(int index) {
  int before = 0, after = 0;
  const StartupStep* a = StartupSequence_BeforeFrame(&before);
  const StartupStep* b = StartupSequence_AfterFrame(&after);
  if (index < 0) return 0;
  if (index < before) return a[index].start ? g_beforeState[index] : -1;
  if (index < before + after) return b[index - before].start ? g_afterState[index - before] : -1;
  return 0;
}

int App_StartupExitCode() { return g_startupExitCode; }

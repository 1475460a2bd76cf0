#include "shell/startup/startupsequence.h"

#include <shlobj.h>

#include <new>
#include <string>

#include "audio/engine/engine.h"
#include "audio/fxtempo.h"
#include "audio/hostmixer.h"
#include "audio/hostmixeractivate.h"
#include "audio/hostmixerdevices.h"
#include "audio/hostmixerlive.h"
#include "audio/projectmixer.h"
#include "audio/transportengine.h"
#include "audio/transportprojectgoes.h"
#include "audio/transportsync.h"
#include "framework/appprefs.h"
#include "effectsui/plugintree/pluginlists.h"
#include "controlsurface/host/surfacedriverlog.h"
#include "kernel/audio/qzdmoprocessor.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "interchange/activeproject.h"
#include "kernel/dib/qzoverlay.h"
#include "kernel/dib/qzoverlaycompositors.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzlang.h"
#include "kernel/fileio/systemdecoders/decodercheck.h"
#include "kernel/mixer/qzmixerengine.h"
#include "media/medialist.h"
#include "mediapool/stabilize/stabilizeanalyzer.h"
#include "midi/devices/devicemanager.h"
#include "midi/pluginlistentries.h"
#include "model/core/project.h"
#include "shell/frame/editdetailspane.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/frame/explorerpane.h"
#include "shell/frame/mediapoolpane.h"
#include "shell/frame/pluginmanagerpane.h"
#include "shell/frame/scripteditorpane.h"
#include "shell/frame/motiondocks.h"
#include "shell/frame/videoenginerefresh.h"
#include "shell/frame/videofxdock.h"
#include "shell/frame/trimmerdock.h"
#include "shell/frame/videopreviewpane.h"
#include "shell/frame/videoscopespane.h"
#include "shell/frame/effectbrowserdocks.h"
#include "shell/startup/clrhost.h"
#include "shell/startup/hostedcomponents.h"
#include "shell/frame/mixerpane.h"
#include "shell/transport/timedisplay.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/jobmanager.h"
#include "shell/app/programstate.h"
#include "shell/app/splashscreen.h"
#include "shell/files/projectfiles.h"
#include "plumeengine/fxpackages.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videopluginhost.h"
#include "shell/app/shellstrings.h"
#include "timeline/view/paint/thumbnailcache.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/trackviewwindow.h"
#include "video/frames/renderservices.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

constexpr int32_t kEngineOutputPorts = 2;
constexpr wchar_t kDecoderChecksFile[] = L"DecoderChecks.dat";
constexpr int32_t kEngineInputPorts = 2;
constexpr wchar_t kAudioPlugInLogName[] = L"Audio Plug-In Log.txt";
constexpr wchar_t kSurfaceDriverLogName[] = L"Control Surface Log.txt";

QzMixerEngine* g_engine = nullptr;

// The files the system decoders' checker passed, kept between runs in the
// user's local application data: a file opened again starts no checker.
void KeepDecoderChecks() {
  wchar_t local[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local))) return;
  const std::wstring folder = std::wstring(local) + L"\\Tavro Raz\\10.0";
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  QzDecoderCheck_SetAnswerFile((folder + L"\\" + kDecoderChecksFile).c_str());
}

// The program-wide file-I/O manager with the built-in plug-ins; media records open through it.
HRESULT StartFileIOManager() {
  IQzFileIOMgrForApp* manager = nullptr;
  const HRESULT hr = QzFileIOMgr_Create(0, &manager);
  if (FAILED(hr)) return hr;
  QzFileIOMgr_SetInstance(manager);
  manager->Release();
  KeepDecoderChecks();
  return S_OK;
}
void StopFileIOManager() {
  QzDecoderCheck_SetAnswerFile(nullptr);
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_GetInstance(&manager))) return;
  QzFileIOMgr_SetInstance(nullptr);
  manager->Shutdown();
  manager->Release();
}

HRESULT StartJobManager() { return JobManager_Start() ? S_OK : E_OUTOFMEMORY; }
void StopJobManager() { JobManager_Stop(); }

HRESULT StartMidiDevices() {
  const HRESULT hr = MIDIDeviceManager_Create();
  return FAILED(hr) ? hr : S_OK;
}
void StopMidiDevices() { MIDIDeviceManager_Destroy(); }

HRESULT StartHostMixer() {
  HRESULT hr = QzMixerEngine::Create(&g_engine, kEngineOutputPorts, kEngineInputPorts);
  if (FAILED(hr)) return hr;
  // Devices are enumerated by the audio device preferences once they exist.
  hr = HostMixer_Create(g_engine, FALSE);
  // The driver models the kernel offers can be chosen; the saved one is,
  // and one no longer offered falls back to the default.
  if (SUCCEEDED(hr)) HostMixer_OfferDriverModels();
  if (SUCCEEDED(hr)) hr = HostMixer_SelectDriverModel();
  // The MIDI port settings, the master port and the kernel mixer opened with the host.
  if (SUCCEEDED(hr)) hr = HostMixer_Activate(g_appState.applicationKey);
  if (FAILED(hr)) {
    HostMixer_Shutdown();
    g_engine->Release();
    g_engine = nullptr;
    return hr;
  }
  hr = TransportHost_Create(TransportSettings_Default());
  // The output plays to the device the preferences chose.
  if (SUCCEEDED(hr) && g_appPrefs.mixerDriverModel != kDriverModelDefault)
    HostMixer_UseOutputDevice(g_appPrefs.mixerDriverModel, g_appPrefs.defaultMasterPort);
  // Without a window the transport's errors reach no box.
  TransportClient_SetShowErrors(!App_HasFlag(APPF_NO_WINDOW));
  // The transport hears the MTC input preferences at once and the sync
  // outputs take their stored ports; without them sync is only unavailable.
  if (SUCCEEDED(hr)) {
    TransportClient_ApplySyncSettings();
  }
  return hr;
}
void StopHostMixer() {
  TransportHost_Destroy();
  HostMixer_StopMonitoring();
  HostMixer_StopStreams();
  HostMixer_Deactivate(g_appState.applicationKey);
  HostMixer_Shutdown();
  if (g_engine) g_engine->Release();
  g_engine = nullptr;
}

// The engine falls back to the silent clocked output on a machine without a device.
HRESULT StartTempoHost() { return FxHost_Startup(App_CurrentProject); }
void StopTempoHost() { FxHost_Shutdown(); }

HRESULT StartAudioEngine() { return AudioEngine_Startup(nullptr, nullptr); }
void StopAudioEngine() { AudioEngine_Shutdown(); }

// The OpenFX plug-in manager, scanned once at start-up; its plug-ins and the
// installed DirectX Transform filters make the plug-in list.
CPlumePlugInManager* g_plugInManager = nullptr;

void StopVideoPlugIns() {
  // A thumbnail read of a generated medium runs inside its plug-in: the
  // worker ends before the plug-ins are unloaded.
  VideoThumbs_Shutdown();
  VideoPlugInHost_Shutdown();
  VideoFx_RenderLog().Close();
  if (g_plugInManager) {
    g_plugInManager->Shutdown();
    delete g_plugInManager;
    g_plugInManager = nullptr;
  }
  QzOverlay_Clear();
}

// The program's user-interface language as a language-country code
// ("en-US"): plug-ins' resource files are picked by it.
void GiveVideoPlugInsTheLanguage(CPlumePlugInManager* manager) {
  wchar_t code[LOCALE_NAME_MAX_LENGTH] = {};
  if (LCIDToLocaleName(QzLang_GetLCID(QzLang_GetCurrent()), code, LOCALE_NAME_MAX_LENGTH, 0) > 0) {
    manager->SetLanguageCode(code);
  }
}

HRESULT StartVideoPlugIns() {
  // The kernel's own compositors, which video tracks offer after their built-in modes.
  HRESULT hr = QzOverlayCompositors_Register();
  if (FAILED(hr)) return hr;
  g_plugInManager = new (std::nothrow) CPlumePlugInManager(&hr);
  if (!g_plugInManager) return E_OUTOFMEMORY;
  g_plugInManager->UseCache(nullptr);  // the cache file in the host's data folder
  // Plug-ins read the host's label and version words (the major version and the build) from these.
  g_plugInManager->SetHostName(kProductName, (kProductVersion >> 24) & 0xFF, kProductVersion & 0xFFFF);
  GiveVideoPlugInsTheLanguage(g_plugInManager);
  // A plug-in's progress dialog holds the main frame busy while it is up.
  g_plugInManager->SetFrameBusyCalls([] { Frame_BeginBusy(nullptr); }, [] { Frame_EndBusy(nullptr); });
  wchar_t executable[MAX_PATH] = {};
  if (SUCCEEDED(hr) && GetModuleFileNameW(nullptr, executable, MAX_PATH)) hr = g_plugInManager->ScanAll(executable);
  if (SUCCEEDED(hr)) hr = VideoPlugInHost_Startup(g_plugInManager);
  // The plug-ins the render guard bypasses are named in the render log, beside the scan log.
  wchar_t renderLog[MAX_PATH] = {};
  if (SUCCEEDED(hr) && SUCCEEDED(g_plugInManager->GetRenderLogPath(renderLog, MAX_PATH)))
    VideoFx_RenderLog().Open(renderLog);
  if (FAILED(hr)) StopVideoPlugIns();
  return hr;
}

// The plug-in lists and the plug-in tree's settings section.
// The audio plug-ins left out by the scan, or bypassed for a fault, are named
// in their own log beside the video plug-ins' render log, and the control
// surface drivers left out in theirs.
void OpenLogBesideRenderLog(CLog& log, const wchar_t* fileName) {
  wchar_t path[MAX_PATH] = {};
  if (!g_plugInManager || FAILED(g_plugInManager->GetRenderLogPath(path, MAX_PATH))) return;
  wchar_t* name = wcsrchr(path, L'\\');
  if (!name || (name - path) + 1 + lstrlenW(fileName) >= MAX_PATH) return;
  lstrcpyW(name + 1, fileName);
  log.Open(path);
}

// The scans show their texts on the splash; the DirectX scan is skipped on
// the command line's word, and a reset of the preferences asks for rescans.
HRESULT StartPlugInLists() {
  PlugInTree_SetSettingsKey(g_appState.pluginManagerKey);
  OpenLogBesideRenderLog(QzDmo_Log(), kAudioPlugInLogName);
  OpenLogBesideRenderLog(SurfaceDriver_Log(), kSurfaceDriverLogName);
  PlugInLists_SetStatus(&Splash_SetStatusText);
  const BOOL reset = App_HasFlag(APPF_PREFS_RESET) ? TRUE : FALSE;
  const HRESULT hr = PlugInTree_Build(nullptr, App_HasFlag(APPF_SKIP_DX_SCAN) ? TRUE : FALSE, reset,
                                      App_HasFlag(APPF_SKIP_VST_SCAN) ? TRUE : FALSE, reset);
  PlugInLists_SetStatus(nullptr);
  return hr;
}
void StopPlugInLists() {
  PlugInTree_Free(nullptr);
  PlugInTree_SetSettingsKey(nullptr);
  QzDmo_Log().Close();
  SurfaceDriver_Log().Close();
}

// The FX package manager, its packages in the user's application data folder.
HRESULT StartFxPackages() {
  const HRESULT hr = FXPackageManager_Startup(FXPackageManager_Global());
  wchar_t appData[MAX_PATH] = {};
  if (SUCCEEDED(hr) && SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
    const std::wstring folder = std::wstring(appData) + L"\\Tavro Raz\\10.0\\FX Packages";
    (*FXPackageManager_Global())->SetDefaultSavePath(folder.c_str());
  }
  return hr;
}
void StopFxPackages() { FXPackageManager_Shutdown(FXPackageManager_Global()); }

HRESULT StartFirstProject() {
  QZPROJECT* project = Project_Create(TRUE, 0);
  if (!project) return E_OUTOFMEMORY;
  App_MarkProjectClean(project);
  const HRESULT hr = App_SetActiveProject(project);
  if (FAILED(hr)) {
    Project_Destroy(project, TRUE, FALSE);
    return hr;
  }
  // The host mixer takes it as it takes any project that becomes the current
  // one: its mixer is configured for the project's buses, effects and
  // routing. Without a host mixer the project stays as it is (its mixer is
  // empty until one takes it).
  if (HostMixer_GetEngine()) HostMixer_TakeProject(project, nullptr);
  return S_OK;
}
void StopFirstProject() {
  QZPROJECT* project = App_CurrentProject;
  // The transport ends after the project: what still plays it ends here.
  if (project) TransportClient_LetProjectGo(project);
  App_SetActiveProject(nullptr);
  FxTempo_SetProject(nullptr);
  Frame_ShowProject(nullptr);
  Project_Destroy(project, TRUE, FALSE);
  // The media of the program go with the last project: their readers (and the
  // system decoders' threads behind them) end now, not while the process
  // unloads the code they run.
  MediaList_DestroyGlobal();
}

// In start-up order. Later work fills in the start and stop functions of the
// subsystems not built yet.
const StartupStep kBeforeFrame[] = {
    {L"file-I/O manager", IDS_STARTUP_FILEIO, &StartFileIOManager, &StopFileIOManager},
    {L"stabilisation library", 0, &StabilizationKit_Init, &StabilizationKit_Shutdown},
    {L"video plug-in factory and scan", IDS_STARTUP_VIDEO_PLUGINS, &StartVideoPlugIns, &StopVideoPlugIns},
    {L"job manager", 0, &StartJobManager, &StopJobManager},
    {L"MIDI device manager", IDS_STARTUP_AUDIO_ENGINE, &StartMidiDevices, &StopMidiDevices},
    {L"FX package manager", 0, &StartFxPackages, &StopFxPackages},
    {L"transport client and host mixer", 0, &StartHostMixer, &StopHostMixer},
    {L"video services", IDS_STARTUP_VIDEO_SERVICES, &VideoServices_Start, &VideoServices_Stop},
    {L"scanner and camera import", 0, nullptr, nullptr},
    {L"video cache", IDS_STARTUP_VIDEO_CACHE, nullptr, nullptr},
    {L"first project", IDS_STARTUP_PROJECT, &StartFirstProject, &StopFirstProject},
    {L"tempo host for plug-ins", 0, &StartTempoHost, &StopTempoHost},
    {L"audio engine and plug-in tree", IDS_STARTUP_AUDIO_ENGINE_INIT, &StartAudioEngine, &StopAudioEngine},
    {L"plug-in lists", 0, &StartPlugInLists, &StopPlugInLists},
    {L"video plug-in groups and publishing", 0, nullptr, nullptr},
    {L"file preview manager", IDS_STARTUP_FILE_PREVIEW, nullptr, nullptr},
    {L"capture manager", IDS_STARTUP_CAPTURE, nullptr, nullptr},
    {L"hosted runtime and media database", 0, &App_StartHostedRuntime, &App_StopClrHost},
    {L"scripting host", IDS_STARTUP_SCRIPTING, nullptr, nullptr},
};

// The transport's engine events are posted to the frame.
HRESULT ConnectTransportToFrame() {
  TransportClient_SetFrameWindow(Frame_GetWindow());
  return S_OK;
}
void DisconnectTransportFromFrame() { TransportClient_SetFrameWindow(nullptr); }

// The strip window class every track view is made of, and the event
// clipboard's two formats, once for the program.
HRESULT StartTrackViewClass() {
  if (!TrackView_RegisterClass(GetModuleHandleW(nullptr))) return HRESULT_FROM_WIN32(GetLastError());
  return EventClipboard_DataFormat() && EventClipboard_MetaFormat() ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}
void StopTrackViewClass() { TrackView_ModuleShutdown(GetModuleHandleW(nullptr)); }

// The video-effects interface lives in the hosted runtime, which this
// platform lacks: its failure leaves the panes saying so and start-up goes on.
HRESULT StartVideoEffectsInterface() {
  VideoEffectsUi_Start(FALSE);
  return S_OK;
}
void StopHostedComponents() { HostedComponents_Stop(); }

const StartupStep kAfterFrame[] = {
    {L"joysticks", 0, nullptr, nullptr},
    {L"explorers and video-effects interface", 0, &StartVideoEffectsInterface, &StopHostedComponents},
    {L"video devices", IDS_STARTUP_EXTERNAL_MONITOR, nullptr, nullptr},
    {L"transport events to the frame", 0, &ConnectTransportToFrame, &DisconnectTransportFromFrame},
    {L"track-view strip class and clipboard formats", 0, &StartTrackViewClass, &StopTrackViewClass},
    {L"edit details window", 0, &EditDetailsPane_Start, &EditDetailsPane_Stop},
    {L"project media window", 0, &MediaPoolPane_Start, &MediaPoolPane_Stop},
    {L"explorer window", 0, &ExplorerFramePane_Start, &ExplorerFramePane_Stop},
    {L"video preview window", 0, &VideoPreviewPane_Start, &VideoPreviewPane_Stop},
    {L"video scopes window", 0, &VideoScopesPane_Start, &VideoScopesPane_Stop},
    {L"effect browser panes", 0, &EffectBrowserDocks_Start, &EffectBrowserDocks_Stop},
    {L"plug-in manager window", 0, &PlugInManagerPane_Start, &PlugInManagerPane_Stop},
    {L"script editor window", 0, &ScriptEditorPane_Start, &ScriptEditorPane_Stop},
    {L"mixer and surround panner windows", 0, &MixerPane_Start, &MixerPane_Stop},
    {L"trimmer", 0, &TrimmerDock_Start, &TrimmerDock_Stop},
    {L"motion windows", 0, &MotionDocks_Start, &MotionDocks_Stop},
    {L"video engine's refresh", 0, &VideoEngineRefresh_Start, &VideoEngineRefresh_Stop},
    {L"video FX window", 0, &VideoFxDock_Start, &VideoFxDock_Stop},
    {L"time display", 0, &TimeDisplay_Start, &TimeDisplay_Stop},
};

}  // namespace

const StartupStep* StartupSequence_BeforeFrame(int* count) {
  *count = static_cast<int>(sizeof(kBeforeFrame) / sizeof(kBeforeFrame[0]));
  return kBeforeFrame;
}

const StartupStep* StartupSequence_AfterFrame(int* count) {
  *count = static_cast<int>(sizeof(kAfterFrame) / sizeof(kAfterFrame[0]));
  return kAfterFrame;
}

#include "shell/transport/realtimerender.h"

#include <shlwapi.h>

#include <string>

#include "audio/hostmixerlive.h"
#include "audio/hostmixerrealtime.h"
#include "audio/transportoperations.h"
#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "kernel/transport/qztransportclock.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "shell/app/programstate.h"
#include "shell/transport/realtimerenderdialog.h"
#include "shell/transport/realtimerenderjob.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/jobs/jobmanager.h"

namespace {

constexpr HRESULT kNotDone = 1;
constexpr UINT kUntitledString = 17058;  // "Untitled"

QZPROJECT* g_renderProject = nullptr;  // the project whose playback the render in hand takes

}  // namespace

HRESULT RealTimeRender_ProposeFile(QZPROJECT* project, wchar_t* path, int capacity) {
  if (!project || !path || capacity < MAX_PATH) return E_INVALIDARG;
  std::wstring folder, name;
  if (const wchar_t* file = Project_GetFilePath(project)) {
    folder = file;
    const size_t slash = folder.find_last_of(L"\\/");
    name = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
    folder = slash == std::wstring::npos ? L"" : folder.substr(0, slash);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
  } else {
    wchar_t projectFolder[MAX_PATH] = {};
    if (SUCCEEDED(Project_GetFolderPath(projectFolder, MAX_PATH, project, FALSE, QZFOLDER_RENDER))) folder = projectFolder;
    name = QzGetString(nullptr, kUntitledString);
    if (name.empty()) name = L"Untitled";
  }
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  const std::wstring proposed = folder + name + L".wav";
  if (int(proposed.size()) >= capacity) return E_INVALIDARG;
  wcscpy_s(path, size_t(capacity), proposed.c_str());
  return S_OK;
}

HRESULT RealTimeRender_Begin(QZPROJECT* project, const wchar_t* path) {
  if (!project || !path || !*path) return E_INVALIDARG;
  // Whatever played while the render waited its turn stops, as the command
  // stopped it; a project that cannot render in real time now is not rendered.
  HRESULT hr = TransportClient_StopAll(FALSE, FALSE, FALSE);
  if (FAILED(hr)) return hr;
  if (!TransportClient_CanRenderInRealTime(project) || HostMixer_IsRealTimeRendering()) return E_UNEXPECTED;
  const int64_t length = Project_GetLength(project);
  hr = HostMixer_PrepareRealTimeRender(project, 0, length, path);
  if (FAILED(hr)) return hr;
  // Playback runs from the start past the end as long as playback does; the
  // file keeps the project's length.
  const int64_t end = length + g_appPrefs.playPastEndOfProject;
  hr = TransportClient_Play(project, 0, end, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr);
  if (hr != S_OK) {
    HostMixer_EndRealTimeRender(TRUE);
    return hr;
  }
  g_renderProject = project;
  // The track headers show their arm buttons disabled while it renders.
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  RealTimeRenderDialog_Show(g_appState.frameWindow, path);
  return S_OK;
}

HRESULT RealTimeRender_Start(QZPROJECT* project) {
  if (!project || !TransportClient_CanRenderInRealTime(project) || HostMixer_IsRealTimeRendering() ||
      RealTimeRenderJob_Current())
    return kNotDone;
  HRESULT hr = TransportClient_StopAll(FALSE, FALSE, FALSE);
  if (FAILED(hr)) return hr;
  wchar_t path[MAX_PATH] = {};
  wchar_t initial[MAX_PATH] = {};
  RealTimeRender_ProposeFile(project, initial, MAX_PATH);
  hr = FileDialog_Choose(g_appState.frameWindow, FILEDIALOG_SAVE_REAL_TIME_RENDER, initial, path, MAX_PATH);
  if (hr != S_OK || !path[0]) return kNotDone;
  // The file is a wave file whatever the user typed.
  PathRenameExtensionW(path, L".wav");
  // The render is a job of the job manager: it waits behind the jobs queued
  // before it, and its playback starts when its turn comes. Without a
  // started job manager it starts at once.
  if (JobManager_IsStarted()) return RealTimeRenderJob_Queue(project, path);
  return RealTimeRender_Begin(project, path);
}

void RealTimeRender_Cancel() {
  // The render ends now; its job, told to cancel, then finds nothing to end.
  RealTimeRenderJob_Cancel();
  if (HostMixer_EndRealTimeRender(TRUE) != S_OK) return;
  if (g_renderProject) TransportClient_Stop(g_renderProject, -1, QZTF_TIME);
  g_renderProject = nullptr;
}

#include "shell/files/render/rendertonewtrack.h"

#include <cwchar>
#include <string>

#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/shellstrings.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "model/core/projectlength.h"
#include "model/edit/takeedit.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/trimmer.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "render/prerenderedfiles.h"
#include "render/rendercore.h"
#include "kernel/fileio/writers/renderformat.h"
#include "model/core/projectaccessors.h"
#include "shell/files/render/previewformatdialog.h"
#include "shell/files/render/renderasdialog.h"
#include "shell/files/render/renderjob.h"

namespace {

constexpr int kMostNames = 10000;
// How long the dialog waits for the engine to take up the play's stop.
constexpr DWORD kPlayStopWaitMs = 2000;

// A file name not yet taken in the folder: "<base> <n>.<extension>".
bool FreeName(const wchar_t* folder, const wchar_t* base, const wchar_t* extension, wchar_t* path) {
  for (int n = 1; n < kMostNames; ++n) {
    _snwprintf(path, MAX_PATH, L"%ls\\%ls %d.%ls", folder, base, n, extension);
    path[MAX_PATH - 1] = 0;
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return true;
  }
  return false;
}

// Render to New Track's name: the first n whose pattern (string 17118, the
// counter and ".*") no file of the folder matches, as a wave file.
bool NewTrackFileName(const wchar_t* folder, wchar_t* path) {
  const wchar_t* pattern = QzGetString(nullptr, IDS_NEW_TRACK_FILE);
  if (!pattern || !wcsstr(pattern, L"%d")) return FreeName(folder, L"New Track", L"wav", path);
  for (int n = 1; n < kMostNames; ++n) {
    wchar_t name[MAX_PATH];
    _snwprintf(name, MAX_PATH, pattern, n);
    name[MAX_PATH - 1] = 0;
    const std::wstring wild = std::wstring(folder) + L"\\" + name;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(wild.c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
      continue;
    }
    std::wstring file = wild;
    if (file.size() >= 2 && file.compare(file.size() - 2, 2, L".*") == 0) file.resize(file.size() - 2);
    _snwprintf(path, MAX_PATH, L"%ls.wav", file.c_str());
    path[MAX_PATH - 1] = 0;
    return true;
  }
  return false;
}

}  // namespace

void RenderFolder_For(QZPROJECT* project, int kind, wchar_t* folder) {
  folder[0] = 0;
  if (SUCCEEDED(Project_GetFolderPath(folder, MAX_PATH, project, TRUE, kind)) && folder[0]) {
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  }
  // An untitled project keeps its files in the temporary folder.
  GetTempPathW(MAX_PATH, folder);
  const size_t n = wcslen(folder);
  if (n && folder[n - 1] == L'\\') folder[n - 1] = 0;
}

namespace {

// The rendered file laid on a new audio track at the range's start, named
// after the file, in one undo step.
HRESULT AddTrackOfFile(QZPROJECT* project, const wchar_t* file, int64_t start, int64_t length, QZTRACK** made) {
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoBegin(project, kUndoOpRenderToNewTrack, nullptr);
  if (FAILED(hr)) return hr;
  QZMEDIA* media = nullptr;
  int added = 0;
  QZTRACK* track = nullptr;
  QZEVENT* event = nullptr;
  hr = project->mediaList.FindOrCreate(file, nullptr, &media, 0, &added, 0);
  if (SUCCEEDED(hr) && added) UndoRecordMedia(project, kUndoKindMediaAdded, media);
  if (SUCCEEDED(hr)) hr = Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, TRUE);
  if (SUCCEEDED(hr)) {
    UndoRecordTrack(project, track, kUndoKindTrackAdded, 0);
    // Named after the file.
    std::wstring name = file;
    if (const size_t slash = name.find_last_of(L"\\/"); slash != std::wstring::npos) name.erase(0, slash + 1);
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    Track_SetName(project, track, name.c_str());
    hr = Track_AddEvent(&event, project, track, start, length);
  }
  if (SUCCEEDED(hr)) {
    QZTAKE pattern{};
    pattern.length = length;
    hr = Event_AddTake(project, event, media, &pattern, TRUE, TRUE);
  }
  if (media) project->mediaList.Release(media);  // the take holds it now
  if (SUCCEEDED(hr)) {
    Project_UpdateLength(project, TRUE, FALSE);
    UndoMarkModified(project);
  }
  const HRESULT ended = UndoEnd(project, FAILED(hr));
  if (FAILED(hr)) return hr;
  if (made) *made = track;
  return ended;
}

}  // namespace

HRESULT RenderToNewTrack_RunAsked(HWND owner, QZPROJECT* project, int64_t start, int64_t length, wchar_t* path,
                                  QZTRACK** made) {
  if (made) *made = nullptr;
  if (!project) return E_POINTER;
  if (length <= 0) return QZ_S_NOTRUN;
  // The play stops before the dialog asks for the file: the engine tells its
  // stop on its own thread, which the dialog waits for.
  if (const HRESULT stopped = TransportClient_StopAll(FALSE, TRUE, TRUE); FAILED(stopped)) return stopped;
  TransportClient_FinishPlayStop(kPlayStopWaitMs);
  wchar_t folder[MAX_PATH];
  RenderTarget target;
  RenderTarget_Init(&target);
  RenderFolder_For(project, kFolderMixToNewTrack, folder);
  if (!NewTrackFileName(folder, target.path)) return QZ_E_RENDERNAMEEXISTS;
  if (RenderAsDlg_RunForNewTrack(owner, project, &target, start, length) != IDOK) {
    RenderTarget_Free(&target);
    return S_FALSE;
  }
  // The project's own media are not written over.
  QZMEDIA* used = nullptr;
  HRESULT hr = project->mediaList.FindByPath(target.path, &used) == S_OK ? QZ_E_RENDERTARGETISMEDIA : S_OK;
  if (SUCCEEDED(hr)) {
    target.start = start;
    target.length = length;
    // The render job has the Trimmer let go of the file while it writes over it.
    hr = RenderJob_Start(project, &target, TRUE);
  }
  std::wstring file = target.path;
  RenderTarget_Free(&target);
  if (hr != S_OK) return FAILED(hr) ? hr : QZ_S_NOTRUN;
  if (path) lstrcpynW(path, file.c_str(), MAX_PATH);
  return AddTrackOfFile(project, file.c_str(), start, length, made);
}

namespace {

// Renders the target's video into a new file of the prerender folder and
// registers it as a prerendered segment of the range.
HRESULT PrerenderTarget(QZPROJECT* project, RenderTarget* target, int64_t start, int64_t length, wchar_t* path) {
  wchar_t folder[MAX_PATH], file[MAX_PATH];
  RenderFolder_For(project, QZFOLDER_PRERENDER, folder);
  wchar_t extension[32] = L"";
  QzFio_GetDefaultRendererExtension(target->fileClass, target->format, extension, 32);
  if (!FreeName(folder, L"Prerendered", extension[0] == L'.' ? extension + 1 : extension, file))
    return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  lstrcpynW(target->path, file, MAX_PATH);
  target->kinds = QZRENDER_KIND_VIDEO;
  target->loopRegionOnly = 1;
  target->start = start;
  target->length = length;
  target->saveMarkers = 0;
  HRESULT hr = RenderJob_Start(project, target, TRUE);
  if (hr != S_OK) return FAILED(hr) ? hr : QZ_S_NOTRUN;
  if (path) lstrcpynW(path, file, MAX_PATH);
  hr = PrerenderedFiles_AddFromRender(project, file, start, length, QZRENDER_KIND_VIDEO, nullptr);
  if (FAILED(hr)) DeleteFileW(file);
  return hr;
}

}  // namespace

HRESULT PrerenderVideo_Run(QZPROJECT* project, int64_t start, int64_t length, wchar_t* path) {
  if (!project) return E_POINTER;
  if (length <= 0) return QZ_S_NOTRUN;
  RenderTarget target;
  RenderTarget_Init(&target);
  HRESULT hr = RenderTarget_ForPath(&target, project, L"prerendered.avi", nullptr);
  if (SUCCEEDED(hr)) hr = PrerenderTarget(project, &target, start, length, path);
  RenderTarget_Free(&target);
  return hr;
}

HRESULT PrerenderVideo_RunAsked(HWND owner, QZPROJECT* project, int64_t start, int64_t length, wchar_t* path) {
  if (!project) return E_POINTER;
  if (length <= 0) return QZ_S_NOTRUN;
  RenderTarget target;
  RenderTarget_Init(&target);
  target.loopRegionOnly = 1;
  target.stretchToFrame = 1;  // the segment's frame filled, unless the user asks for bars
  if (PreviewFormatDlg_Run(owner, project, kPreviewFormatPrerender | kPreviewFormatNeedVideo | kPreviewFormatMatchVideo,
                           &target, length) != 0) {
    RenderTarget_Free(&target);
    return 1;
  }
  if (!target.loopRegionOnly) {
    start = 0;
    length = Project_GetLength(project);
  }
  const HRESULT hr = PrerenderTarget(project, &target, start, length, path);
  RenderTarget_Free(&target);
  return hr;
}

#include "mediapool/mediapoolreplace.h"

#include <commdlg.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/medianames.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "media/subclipmedia.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaops.h"
#include "model/lifecycle/eventfree.h"
#include "model/mixer/transportsuspension.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr int kUndoOpReplaceMedia = 1146;
constexpr UINT IDS_REPLACE_TITLE = 16354, IDS_OPEN_FAILED = 1888;
constexpr uint32_t kTrackChangedFlag = 0x200000;
constexpr int kMediaPathLimit = 260;  // media paths hold 260 characters

std::wstring MediaPoolReplaceText(UINT id, const wchar_t* fallback) {
  const wchar_t* t = QzGetString(nullptr, id);
  return t && *t ? t : fallback;
}

// The take plays the new media's stream of the same type and index; false
// when the new media has no such stream.
bool Rebind(QZEVENT* event, QZTAKE* take, QZMEDIA* fresh, MediaList* list) {
  if (!fresh->GetStreamOfType(event->type, take->streamIndex)) return false;
  list->AddRef(fresh, 1);
  QZMEDIA* old = take->media;
  take->media = fresh;
  list->Release(old);
  if (take == event->activeTake) {
    Event_NotifyTakeChange(event);
    Revision_Bump(event->revision);
    Track_MarkEventsChanged(event->track);
  }
  return true;
}

// Every take of the old media, track by track, event by event, last take first.
HRESULT ReplaceInTakes(QZPROJECT* project, QZMEDIA* old, QZMEDIA* fresh, bool* lengthChanged) {
  HRESULT hr = S_OK;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = track->events ? track->events->count - 1 : -1; e >= 0; --e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      bool recorded = false;
      for (int k = Event_GetTakeCount(event) - 1; k >= 0; --k) {
        QZTAKE* take = Event_GetTake(event, k);
        if (!take || take->media != old) continue;
        if (!recorded) {
          // The whole event list: a take the new file cannot play may take its event along.
          hr = UndoRecordTrack(project, track, kUndoKindEventList, 0);
          if (FAILED(hr)) return hr;
          recorded = true;
        }
        if (Rebind(event, take, fresh, Event_GetMediaList(event))) continue;
        const int active = Event_GetActiveTakeIndex(event);
        hr = Event_DeleteTake(project, event, take);
        if (FAILED(hr)) return hr;
        const int left = Event_GetTakeCount(event);
        if (k == active && left > 0) event->activeTake = Event_GetTake(event, std::min(active, left - 1));
        *lengthChanged = true;
      }
      if (recorded) track->flags |= kTrackChangedFlag;
      if (recorded && Event_GetTakeCount(event) == 0) {
        hr = UndoRecordEventGroups(project);
        if (SUCCEEDED(hr)) hr = Track_DeleteEventAt(project, track, e, 0, TRUE);
        if (FAILED(hr)) return hr;
      }
    }
  }
  return hr;
}

// The sub-clip's path with the new file in place of the old one among its
// sources, under the next free sub-clip number of that source text; false
// when the path is no sub-clip or the new one would not fit.
bool SubclipPathOver(const QZMEDIA* subclip, const wchar_t* oldPath, const wchar_t* newPath, std::wstring* path) {
  MetaMediaDescriptor d{};
  if (!IsMetaMediaPath(subclip->path) || FAILED(MetaMediaPath_Parse(subclip->path, &d)) || d.kind != kMetaMediaSubClip)
    return false;
  std::wstring sources;
  const std::wstring text = d.name;
  for (size_t at = 0; at <= text.size();) {
    size_t bar = text.find(L'|', at);
    if (bar == std::wstring::npos) bar = text.size();
    const std::wstring source = text.substr(at, bar - at);
    if (!sources.empty()) sources += L'|';
    sources += lstrcmpiW(source.c_str(), oldPath) == 0 ? std::wstring(newPath) : source;
    at = bar + 1;
  }
  if (sources.size() + 2 >= static_cast<size_t>(kMetaMediaNameChars)) return false;
  lstrcpynW(d.name, sources.c_str(), kMetaMediaNameChars);
  d.number = SubClip_NextNumber(sources.c_str(), MediaList_GetGlobal());
  wchar_t built[kMediaPathChars];
  if (MetaMediaPath_BuildFromParsed(&d, kMediaPathChars, built) != S_OK || lstrlenW(built) >= kMediaPathLimit)
    return false;
  *path = built;
  return true;
}

// A sub-clip of the replaced file becomes one over the new file with the same
// spans, name, layout, properties and stabilization; its takes and bins move
// to it and the old sub-clip leaves the project. S_FALSE (the sub-clip stays
// as it was) when the new file gives no sub-clip.
HRESULT RebuildSubclip(QZPROJECT* project, QZMEDIA* subclip, const wchar_t* oldPath, const wchar_t* newPath,
                       bool* lengthChanged) {
  std::wstring path;
  if (!SubclipPathOver(subclip, oldPath, newPath, &path)) return S_FALSE;
  MediaList* list = &project->mediaList;
  QZMEDIA* rebuilt = nullptr;
  const bool existed = SUCCEEDED(list->FindByPath(path.c_str(), &rebuilt));
  HRESULT hr = list->FindOrCreateByPath(path.c_str(), &rebuilt);
  if (FAILED(hr) || !rebuilt) return S_FALSE;
  if (!existed) {
    if (FAILED(Media_InitSubclip(rebuilt, list))) {
      Media_ReleaseSubclipSource(rebuilt, list);
      list->ReleaseEntry(rebuilt);
      return S_FALSE;
    }
    hr = UndoRecordMedia(project, kUndoKindMediaAdded, rebuilt);
    if (FAILED(hr)) return hr;
  }
  hr = rebuilt->CopyPropertiesFrom(subclip);  // its name among them
  if (SUCCEEDED(hr) && subclip->HasStabilization()) hr = rebuilt->CopyStabilizationFrom(subclip);
  if (SUCCEEDED(hr)) hr = ReplaceInTakes(project, subclip, rebuilt, lengthChanged);
  if (FAILED(hr)) return hr;
  MediaBins_ReplaceMedia(subclip, rebuilt, project);
  hr = UndoRecordMedia(project, kUndoKindMediaRemoved, subclip);
  if (FAILED(hr)) return hr;
  Media_ReleaseSubclipSource(subclip, list);
  return list->ReleaseEntry(subclip);
}

// Every sub-clip of the project that plays the old file, rebuilt over the new one.
HRESULT RebuildSubclipsOf(QZPROJECT* project, const QZMEDIA* old, const QZMEDIA* fresh, bool* lengthChanged) {
  if (old->flags & QZMEDIA_F_PSEUDO) return S_OK;
  std::vector<QZMEDIA*> subclips;
  project->mediaList.ForEachSubClipOf(
      old->path,
      [](QZMEDIA* media, void* context) {
        static_cast<std::vector<QZMEDIA*>*>(context)->push_back(media);
        return S_OK;
      },
      &subclips);
  for (QZMEDIA* subclip : subclips) {
    const HRESULT hr = RebuildSubclip(project, subclip, old->path, fresh->path, lengthChanged);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT Media_ReplaceByFile(QZPROJECT* project, HWND owner, QZMEDIA* media, const wchar_t* path, uint32_t* newId) {
  if (!project) return QZ_E_NOPROJECT;
  if (!media || !path || !path[0]) return E_INVALIDARG;
  if (lstrcmpiW(media->path, path) == 0) return S_FALSE;
  // Nothing plays or records against the half-replaced media.
  TransportSuspension transport;
  HRESULT hr = UndoBegin(project, kUndoOpReplaceMedia, path);
  if (FAILED(hr)) {
    transport.Resume(hr);
    return hr;
  }
  QZMEDIA* fresh = nullptr;
  bool lengthChanged = false;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    int added = 0;
    hr = project->mediaList.FindOrCreate(path, nullptr, &fresh, 0, &added, 0);
    if (FAILED(hr) || !fresh) {
      UndoEnd(project, TRUE);
      const std::wstring text = MediaPoolReplaceText(IDS_OPEN_FAILED, L"An error occurred while opening the file.") + L"\n\n" + path;
      transport.Resume(E_FAIL);
      QzErrorHandler_ShowText(owner, nullptr, text.c_str(), MB_OK | MB_ICONERROR);
      return FAILED(hr) ? hr : E_FAIL;
    }
    fresh->QueueOpenJob();
    if (added) hr = UndoRecordMedia(project, kUndoKindMediaAdded, fresh);
    if (SUCCEEDED(hr)) hr = UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
    if (SUCCEEDED(hr)) hr = RebuildSubclipsOf(project, media, fresh, &lengthChanged);
    if (SUCCEEDED(hr)) hr = ReplaceInTakes(project, media, fresh, &lengthChanged);
    // The bins point to the new file; the old record leaves the project unless a sub-clip still reads it.
    if (SUCCEEDED(hr)) MediaBins_ReplaceMedia(media, fresh, project);
    if (SUCCEEDED(hr) && project->mediaList.GetRefCount(media) <= 1) {
      hr = UndoRecordMedia(project, kUndoKindMediaRemoved, media);
      if (SUCCEEDED(hr)) {
        Media_ReleaseSubclipSource(media, &project->mediaList);
        hr = project->mediaList.ReleaseEntry(media);
      }
    }
    if (SUCCEEDED(hr)) {
      if (newId) *newId = static_cast<uint32_t>(fresh->id);
      // The events now play the new file: they fit their pan/crop to its frame on the next idle.
      fresh->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
      UndoMarkModified(project);
      Project_SetMediaChangedFlag(project, TRUE);
      Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
      RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
    }
  }
  UndoEnd(project, FAILED(hr));
  Project_UpdateLength(project, FALSE, TRUE);
  transport.Resume(hr);
  (void)lengthChanged;
  return hr;
}

HRESULT MediaPool_ReplaceMedia(QZPROJECT* project, HWND owner, QZMEDIA* media, uint32_t* newId) {
  if (!project) return QZ_E_NOPROJECT;
  if (!media) return E_INVALIDARG;
  wchar_t chosen[MAX_PATH] = {};
  lstrcpynW(chosen, media->path, MAX_PATH);
  const std::wstring title = QzFormat(MediaPoolReplaceText(IDS_REPLACE_TITLE, L"Replace Media File: %s").c_str(), media->path);
  const wchar_t* extension = PathFindExtensionW(media->path);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = L"All files (*.*)\0*.*\0";
  ofn.lpstrFile = chosen;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = extension && *extension == L'.' ? extension + 1 : nullptr;
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&ofn)) return CommDlgExtendedError() ? E_FAIL : QZ_E_CANCELLED;
  return Media_ReplaceByFile(project, owner, media, chosen, newId);
}

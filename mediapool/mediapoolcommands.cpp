#include "mediapool/mediapoolcommands.h"

#include <commctrl.h>

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/streamsettings.h"
#include "media/subclipmedia.h"
#include "mediapool/binnode.h"
#include "mediapool/mediabins.h"
#include "mediapool/mediapooltree.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaops.h"
#include "model/services/fxwindows.h"
#include "model/lifecycle/eventfree.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventselection.h"
#include "timeline/view/trackviewpaint.h"
#include "model/services/videocache.h"

namespace {

constexpr int kUndoOpRemoveMedia = 1106, kUndoOpRemoveUnused = 1110, kUndoOpRemoveFromBin = 1111;
constexpr int kUndoOpAddToBin = 1112, kUndoOpRotate = 1187;
constexpr UINT IDS_MEDIA_IN_USE = 17608, IDS_REMOVE_FROM_BIN = 1799;
constexpr uint32_t kTrackChangedFlag = 0x200000;

bool Contains(const std::vector<QZMEDIA*>& list, const QZMEDIA* media) {
  return std::find(list.begin(), list.end(), media) != list.end();
}

void CollectAll(QZMEDIA* media, void* context) { static_cast<std::vector<QZMEDIA*>*>(context)->push_back(media); }

}  // namespace

namespace {
// The video FX window lets go of the media's chain before the record leaves the project.
void ReleaseShownChain(QZMEDIA* media) {
  VideoFxTarget shown{};
  if (!VideoFxWindow_GetOpenTarget(kVideoFxMediaChain, &shown) || shown.owner != media) return;
  const VideoFxTarget none{kVideoFxMediaChain, nullptr, -1};
  VideoFxWindow_SetOpenTarget(&none);
}
}  // namespace

HRESULT MediaPool_RemoveMediaFromProject(QZPROJECT* project, HWND owner, const std::vector<QZMEDIA*>& media) {
  if (!project) return QZ_E_NOPROJECT;
  if (media.empty()) return S_FALSE;
  std::vector<QZMEDIA*> remaining = media, asked, kept;
  UndoBegin(project, kUndoOpRemoveMedia, nullptr);
  HRESULT hr = S_OK;
  bool takesRemoved = false;
  // Takes that play a chosen media go with it, once the user said so.
  for (int t = 0; project->tracks && t < project->tracks->count && SUCCEEDED(hr); ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    bool recorded = false;
    for (int e = track->events ? track->events->count - 1 : -1; e >= 0 && SUCCEEDED(hr); --e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      bool lost = false;
      for (int k = Event_GetTakeCount(event) - 1; k >= 0 && SUCCEEDED(hr); --k) {
        QZTAKE* take = Event_GetTake(event, k);
        if (!take || !Contains(remaining, take->media)) continue;
        if (!Contains(asked, take->media)) {
          asked.push_back(take->media);
          wchar_t name[kMediaPathChars] = {};
          take->media->GetDisplayName(name, kMediaPathChars);
          const wchar_t* format = QzGetString(nullptr, IDS_MEDIA_IN_USE);
          const std::wstring text = std::wstring(format && *format ? format : L"Remove media in use?") + L"\n\n" + name;
          const int answer = QzErrorHandler_ShowText(owner, nullptr, text.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
          if (answer == IDCANCEL) {
            hr = QZ_E_CANCELLED;
            break;
          }
          if (answer == IDNO) kept.push_back(take->media);
        }
        if (Contains(kept, take->media)) continue;
        if (!recorded) {
          UndoRecordTrack(project, track, kUndoKindEventList, 0);
          recorded = true;
        }
        const int active = Event_GetActiveTakeIndex(event);
        hr = Event_DeleteTake(project, event, take);
        if (FAILED(hr)) break;
        takesRemoved = lost = true;
        UndoMarkModified(project);
        const int left = Event_GetTakeCount(event);
        if (k == active && left > 0) event->activeTake = Event_GetTake(event, std::min(active, left - 1));
        track->flags |= kTrackChangedFlag;
      }
      if (SUCCEEDED(hr) && lost && Event_GetTakeCount(event) == 0) {
        UndoRecordEventGroups(project);
        hr = Track_DeleteEventAt(project, track, e, 0, TRUE);
      }
    }
  }
  bool removed = false;
  if (SUCCEEDED(hr)) {
    remaining.erase(std::remove_if(remaining.begin(), remaining.end(), [&](QZMEDIA* m) { return Contains(kept, m); }),
                    remaining.end());
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
    for (QZMEDIA* m : remaining) {
      if (project->mediaList.GetRefCount(m) > 1) continue;  // events still use it
      const int32_t id = m->id;
      ReleaseShownChain(m);
      UndoRecordMedia(project, kUndoKindMediaRemoved, m);
      Media_ReleaseSubclipSource(m, &project->mediaList);
      hr = project->mediaList.ReleaseEntry(m);
      if (FAILED(hr)) break;
      MediaBins_RemoveMedia(project, id);
      removed = true;
    }
  }
  if (SUCCEEDED(hr) && removed) {
    UndoMarkModified(project);
    Project_SetMediaChangedFlag(project, TRUE);
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  UndoEnd(project, FAILED(hr));
  if (takesRemoved) Project_UpdateLength(project, TRUE, TRUE);
  return FAILED(hr) ? hr : (removed ? S_OK : S_FALSE);
}

HRESULT MediaPool_RemoveUnusedMediaUndoable(QZPROJECT* project) {
  if (!project) return QZ_E_NOPROJECT;
  UndoBegin(project, kUndoOpRemoveUnused, nullptr);
  UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
  std::vector<QZMEDIA*> all;
  project->mediaList.ForEach(&CollectAll, &all);
  for (QZMEDIA* m : all)
    if (project->mediaList.GetRefCount(m) == 0) {
      ReleaseShownChain(m);
      UndoRecordMedia(project, kUndoKindMediaRemoved, m);
    }
  HRESULT hr = Project_RemoveUnusedMedia(project);
  if (hr == S_OK) {
    UndoMarkModified(project);
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  UndoEnd(project, FAILED(hr));
  return hr;
}

HRESULT MediaPool_RemoveFromBin(QZPROJECT* project, MediaBinNode* node, const std::vector<QZMEDIA*>& media) {
  if (!project || !node) return E_POINTER;
  const wchar_t* text = QzGetString(nullptr, IDS_REMOVE_FROM_BIN);
  UndoBegin(project, kUndoOpRemoveFromBin, text);
  UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
  bool changed = false;
  for (QZMEDIA* m : media) changed |= BinNode_RemoveMediaId(project, node, static_cast<uint32_t>(m->id)) == S_OK;
  if (changed) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  if (changed) RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  return changed ? S_OK : S_FALSE;
}

HRESULT MediaPool_AddToBin(QZPROJECT* project, MediaBinNode* node, const std::vector<QZMEDIA*>& media) {
  if (!project || !BinNode_GetBin(node)) return E_INVALIDARG;
  UndoBegin(project, kUndoOpAddToBin, nullptr);
  UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
  bool changed = false;
  HRESULT hr = S_OK;
  for (QZMEDIA* m : media) {
    hr = BinNode_AddMediaId(project, node, static_cast<uint32_t>(m->id));
    if (FAILED(hr)) break;
    changed |= hr == S_OK;
  }
  if (changed) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  if (changed) RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  return FAILED(hr) ? hr : (changed ? S_OK : S_FALSE);
}

namespace {
void CollectInBin(const MediaBinNode* node, std::vector<uint32_t>* ids) {
  for (const MediaBinNode* c : node->children) {
    if (c->kind == kBinNodeMediaRef && c->data) {
      if (std::find(ids->begin(), ids->end(), c->data->mediaId) == ids->end()) ids->push_back(c->data->mediaId);
    } else {
      CollectInBin(c, ids);
    }
  }
}
}  // namespace

int MediaPool_Search(MediaPoolWindow* pool, const MediaSearchCriteria& criteria, const wchar_t* label) {
  if (!pool || !pool->project || !pool->nodes) return 0;
  MediaBinNode* node = MediaPool_SelectedNode(pool);
  std::vector<QZMEDIA*> candidates;
  if (!node || node->kind == kBinNodeAllMedia || node->kind == kBinNodeBinsRoot || node->kind == kBinNodeSearch) {
    pool->project->mediaList.ForEach(&CollectAll, &candidates);
  } else {
    std::vector<uint32_t> ids;
    CollectInBin(node, &ids);
    for (uint32_t id : ids) {
      QZMEDIA* m = nullptr;
      if (SUCCEEDED(pool->project->mediaList.FindById(static_cast<int32_t>(id), &m)) && m) candidates.push_back(m);
    }
  }
  std::vector<uint32_t> found;
  MediaPoolItem item;
  for (QZMEDIA* m : candidates) {
    auto cached = pool->items.find(static_cast<uint32_t>(m->id));
    const MediaPoolItem* test = cached != pool->items.end() ? cached->second : nullptr;
    if (!test) {
      MediaPoolItem_Fill(&item, m, pool->project);
      test = &item;
    }
    if (MediaSearch_Matches(*test, criteria)) found.push_back(static_cast<uint32_t>(m->id));
  }
  MediaBinNode* search = BinNode_BuildSearchResults(pool->project, pool->nodes, found, label);
  if (!search) return 0;
  // The results are made last to first; they show in the candidates' order.
  std::reverse(search->children.begin(), search->children.end());
  MediaPoolTree_Fill(pool);
  if (HTREEITEM item = MediaPool_TreeItemOf(pool, search)) TreeView_SelectItem(pool->tree, item);
  return static_cast<int>(found.size());
}

HRESULT MediaPool_RotateBy90Degrees(QZPROJECT* project, const std::vector<QZMEDIA*>& media, bool clockwise) {
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  UndoBegin(project, kUndoOpRotate, L"MediaPool_RotateBy90Degrees");
  VideoCache_Pause();
  bool rotated = false;
  for (QZMEDIA* m : media) {
    if (!m || (m->flags & QZMEDIA_F_OFFLINE)) continue;
    for (int i = 0; i < m->streamCount; ++i) {
      MediaStream& stream = m->streams[i];
      if (stream.type != kMediaStreamVideo || (stream.flags & MEDIASTREAM_F_NOTOPENED)) continue;
      if (FAILED(UndoRecordMedia(project, kUndoKindMedia, m))) continue;
      // The stream keeps its rotation in degrees: a quarter turn is 90.
      const int32_t quarter = ((stream.rotation / 90) % 4 + 4) % 4;
      MediaStream_SetUserRotation(&stream, (clockwise ? (quarter + 1) % 4 : (quarter + 3) % 4) * 90);
      stream.flags &= ~static_cast<uint32_t>(MEDIASTREAM_F_USERSET);
      m->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
      rotated = true;
    }
  }
  if (rotated) {
    RefreshFlags_Or(REFRESH_WORD_PROJECT, 0x20);
    Project_SetChanged(project, 0x8 | 0x20000 | 0x10000);
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  VideoCache_Resume();
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return rotated ? S_OK : S_FALSE;
}

HRESULT MediaPool_SelectTimelineEvents(MediaPoolWindow* pool, bool add) {
  TrackViewContext* timeline = pool ? pool->clipboardView : nullptr;
  if (!timeline || !pool->project) return S_FALSE;
  const std::vector<QZMEDIA*> selected = MediaPool_GetSelectedMedia(pool);
  if (selected.empty()) return S_FALSE;
  tQZLIST* events = nullptr;
  HRESULT hr = QzList_CreateEx(&events, sizeof(QZEVENT*), 0, 16, 0);
  if (FAILED(hr)) return hr;
  for (QZMEDIA* media : selected)
    if (FAILED(hr = Selection_AddEventsUsingMedia(events, pool->project, media, 0))) break;
  if (SUCCEEDED(hr)) {
    if (!add) TrackView_ClearSelectionAndRepaint(timeline);
    for (int i = 0; i < events->count; ++i) TrackView_AddToSelection(timeline, *QzList_Item<QZEVENT*>(events, i));
    TrackView_InvalidateAll(timeline, FALSE);
    hr = S_OK;
  }
  QzList_Destroy(events);
  return hr;
}

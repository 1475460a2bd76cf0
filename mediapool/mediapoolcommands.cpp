/*
 * Carries out the media pool's commands on a set of media: removal from the project or a bin,
 * adding to a bin, file deletion, search, rotation and the selection of timeline events. Commands
 * that edit the project open an undo step, record the old state before altering it and close the
 * step again, and they set refresh flags when something changed. Removal is the longest path:
 * media held by an analysis drop out, takes go with the user's consent, records then leave the
 * list, and files are deleted only after the undo step has closed.
 */
#include "mediapool/mediapoolcommands.h"

#include <commctrl.h>

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/audio/qzsidefiles.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzmsgboxcheck.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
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
#include "model/edit/analysishold.h"
#include "model/edit/mediaops.h"
#include "model/services/fxwindows.h"
#include "model/lifecycle/eventfree.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventselection.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "model/services/videocache.h"
#include "preview/trimmer/trimmerpane.h"

namespace {

constexpr int kUndoOpRemoveMedia = 1106, kUndoOpRemoveUnused = 1110, kUndoOpRemoveFromBin = 1111;
constexpr int kUndoOpAddToBin = 1112, kUndoOpRotate = 1187;
constexpr UINT IDS_MEDIA_IN_USE = 17608, IDS_MEDIA_POOL_COMMANDS_REMOVE_FROM_BIN = 1799;
constexpr UINT IDS_REMOVE_AND_DELETE = 16461, IDS_DELETE_FILE = 17577, IDS_FILE_NOT_DELETED = 17578;
constexpr UINT IDS_REMOVE_MEDIA_TITLE = 17390, IDS_FOR_ALL_FILES = 17580;
// One text is both the title of the removal questions and the General page's check box.
constexpr UINT IDS_CONFIRM_MEDIA_IN_USE = IDS_REMOVE_MEDIA_TITLE;
// What the question box gives when it cannot be made, and the removal's result then.
constexpr int kQuestionNotShown = 0;
// A box that never appeared gets a failure code of its own, so a caller can tell it from the
// user's Cancel.
constexpr HRESULT kQuestionFailed = E_FAIL;
constexpr UINT IDS_MEDIA_BEING_STABILIZED = 46602;
constexpr uint32_t kTrackChangedFlag = 0x200000;

bool Contains(const std::vector<QZMEDIA*>& list, const QZMEDIA* media) {
  return std::find(list.begin(), list.end(), media) != list.end();
}

// The vector to fill travels through the untyped context, so callers must pass a
// std::vector<QZMEDIA*> and nothing else.
void MediaPoolCommandsCollectAll(QZMEDIA* media, void* context) { static_cast<std::vector<QZMEDIA*>*>(context)->push_back(media); }

std::wstring MediaPoolCommandsText(UINT id, const wchar_t* fallback) {
  // A string that is missing or empty gives way to the fallback, so no question appears blank.
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// A question about `name` with the "for all" check box; *all is set when
// the user ticked it with Yes.
int AskWithForAll(HWND owner, UINT textId, const wchar_t* fallback, const wchar_t* name, bool* all) {
  const std::wstring text = MediaPoolCommandsText(textId, fallback) + L"\n\n" + name;
  BOOL checked = FALSE;
  const std::wstring title = MediaPoolCommandsText(IDS_REMOVE_MEDIA_TITLE, L"Remove Media");
  const std::wstring forAll = MediaPoolCommandsText(IDS_FOR_ALL_FILES, L"Do the same for the rest");
  const int answer = QzMsgBox_CustomCheck(owner, title.c_str(), text.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION,
                                          forAll.c_str(), &checked);
  // The tick counts with Yes alone. After a No the flag keeps its value, and the next item is
  // asked about again.
  if (answer == IDYES && checked) *all = true;
  return answer;
}

// The question before a media the timeline uses leaves the project, with
// the General page's check box "Confirm the deletion of media files that are
// still in use": cleared, the preference is off from then on and the rest of
// the media are answered as this one (*all set with Yes).
int AskRemoveInUse(HWND owner, const wchar_t* name, bool* all) {
  const std::wstring text = MediaPoolCommandsText(IDS_MEDIA_IN_USE, L"Remove media in use?") + L"\n\n" + name;
  const std::wstring title = MediaPoolCommandsText(IDS_REMOVE_MEDIA_TITLE, L"Remove Media");
  const std::wstring confirm =
      MediaPoolCommandsText(IDS_CONFIRM_MEDIA_IN_USE, L"Confirm the deletion of media files that are still in use");
  // The box starts ticked because it means "keep asking", the reverse of the one in AskWithForAll:
  // here it is clearing it, together with Yes, that sets *all.
  BOOL checked = TRUE;
  const int answer = QzMsgBox_CustomCheck(owner, title.c_str(), text.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION,
                                          confirm.c_str(), &checked);
  // Cancel, or a box that could not be shown, leaves the preference as it was.
  if (answer != 0 && answer != IDCANCEL) g_appPrefs.general.confirmDeleteMediaInUse = checked ? 1 : 0;
  if (answer == IDYES && !checked) *all = true;
  return answer;
}

}  // namespace

HRESULT MediaPool_DeleteMediaFiles(HWND owner, const std::vector<std::wstring>& paths) {
  bool all = false;
  HRESULT result = S_OK;
  for (const std::wstring& path : paths) {
    if (!all) {
      const int answer = AskWithForAll(owner, IDS_DELETE_FILE, L"Delete this file permanently?", path.c_str(), &all);
      // Cancel ends the whole run with S_FALSE, and files deleted before it stay deleted. No
      // passes over this file alone.
      if (answer == IDCANCEL || answer == 0) return S_FALSE;
      if (answer != IDYES) continue;
    }
    // The Trimmer showing the file drops it first (its strip would go on
    // reading a file that is gone), then a record that still reads the file
    // (the undo history keeps removed media) lets go of it.
    Trimmer_CloseMediaPath(path.c_str());
    MediaList* global = MediaList_GetGlobal();
    QZMEDIA* reading = nullptr;
    if (global && SUCCEEDED(global->FindByPath(path.c_str(), &reading)) && reading) Media_ReleaseReaders(reading, TRUE);
    for (const std::wstring& side : QzSideFilesOf(path.c_str())) DeleteFileW(side.c_str());
    // A file that is already gone counts as deleted: the error is shown only if the path still has
    // attributes after the failed attempt.
    if (DeleteFileW(path.c_str()) || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    const std::wstring text =
        MediaPoolCommandsText(IDS_FILE_NOT_DELETED, L"The file could not be deleted. It may be read-only or in use.") + L"\n\n" + path;
    QzErrorHandler_ShowText(owner, nullptr, text.c_str(), MB_OK | MB_ICONERROR);
    // The caller gets the first failure; the files after it are still tried.
    if (SUCCEEDED(result)) result = hr;
  }
  return result;
}

namespace {
// The video FX window lets go of the media's chain before the record leaves the project.
void ReleaseShownChain(QZMEDIA* media) {
  VideoFxTarget shown{};
  // The window is left alone unless it shows this very media, so removing one media does not empty
  // the view of another. The empty target has no owner and the index -1.
  if (!VideoFxWindow_GetOpenTarget(kVideoFxMediaChain, &shown) || shown.owner != media) return;
  const VideoFxTarget none{kVideoFxMediaChain, nullptr, -1};
  VideoFxWindow_SetOpenTarget(&none);
}
}  // namespace

HRESULT MediaPool_RemoveMediaFromProject(QZPROJECT* project, HWND owner, const std::vector<QZMEDIA*>& media,
                                         bool deleteFiles) {
  if (!project) return QZ_E_NOPROJECT;
  if (media.empty()) return S_FALSE;
  // `asked` holds the media already put to the user and `kept` those answered with No. A media
  // played by five takes thus brings up one question, and its answer holds for all five.
  std::vector<QZMEDIA*> remaining = media, asked, kept;
  // A media a running analysis reads stays, and the user is told which.
  std::wstring held;
  // remove_if applies its predicate exactly once to each element, so gathering the names inside it
  // lists each held entry once.
  remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                 [&](QZMEDIA* m) {
                                   if (!Media_IsHeldForAnalysis(m)) return false;
                                   wchar_t name[kMediaPathChars] = {};
                                   m->GetDisplayName(name, kMediaPathChars);
                                   held += std::wstring(L"\n") + name;
                                   return true;
                                 }),
                  remaining.end());
  if (!held.empty()) {
    const std::wstring text = MediaPoolCommandsText(IDS_MEDIA_BEING_STABILIZED,
                                                    L"These media are being stabilized and stay in the project until "
                                                    L"the analysis ends:") + L"\n" + held;
    QzErrorHandler_ShowText(owner, nullptr, text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    if (remaining.empty()) return S_FALSE;
  }
  std::vector<std::wstring> files;  // of the media that leave the project, to delete
  bool yesToAll = false;
  // There is no return between here and UndoEnd: failures travel in hr, which also stops the
  // loops, so the step is closed on every path. The held media are sorted out earlier, so a
  // request with nothing left opens no step.
  UndoBegin(project, kUndoOpRemoveMedia, nullptr);
  HRESULT hr = S_OK;
  bool takesRemoved = false;
  // Takes that play a chosen media go with it, once the user said so.
  for (int t = 0; project->tracks && t < project->tracks->count && SUCCEEDED(hr); ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    bool recorded = false;
    // Events and takes are walked from last to first because the body deletes by position; an
    // upward walk would skip the item that moves into the gap. A track without an event list
    // starts at -1 and is passed over.
    for (int e = track->events ? track->events->count - 1 : -1; e >= 0 && SUCCEEDED(hr); --e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      bool lost = false;
      for (int k = Event_GetTakeCount(event) - 1; k >= 0 && SUCCEEDED(hr); --k) {
        QZTAKE* take = Event_GetTake(event, k);
        if (!take || !Contains(remaining, take->media)) continue;
        if (!Contains(asked, take->media) && !yesToAll) {
          asked.push_back(take->media);
          wchar_t name[kMediaPathChars] = {};
          take->media->GetDisplayName(name, kMediaPathChars);
          // No question is due when the files stay on disk and the confirmation preference is off;
          // the take is then removed as if the user had said Yes.
          int answer = IDYES;
          if (deleteFiles) {
            answer = AskWithForAll(owner, IDS_REMOVE_AND_DELETE, L"Remove this media from the project and delete its files?",
                                   name, &yesToAll);
          } else if (g_appPrefs.general.confirmDeleteMediaInUse) {
            answer = AskRemoveInUse(owner, name, &yesToAll);
          }
          // A question that could not be shown (0) removes nothing, as a cancel does.
          if (answer == IDCANCEL || answer == kQuestionNotShown) {
            // The break leaves the take loop and the failure code ends the two outer ones. It also
            // skips the removal of records and tells UndoEnd that the step failed.
            hr = answer == IDCANCEL ? QZ_E_CANCELLED : kQuestionFailed;
            break;
          }
          if (answer == IDNO) kept.push_back(take->media);
        }
        if (Contains(kept, take->media)) continue;
        // The track's event list is recorded once, before its first take goes; a later record
        // would hold a list that was already altered.
        if (!recorded) {
          UndoRecordTrack(project, track, kUndoKindEventList, 0);
          recorded = true;
        }
        // Read before the deletion, because afterwards it could no longer tell whether take k was
        // the active one.
        const int active = Event_GetActiveTakeIndex(event);
        hr = Event_DeleteTake(project, event, take);
        if (FAILED(hr)) break;
        takesRemoved = lost = true;
        UndoMarkModified(project);
        const int left = Event_GetTakeCount(event);
        // If the active take went, the one now in its place becomes active, or else the new last
        // one. With three takes and 2 active, left is 2 and min(2, 1) picks 1; with 0 active,
        // min(0, 1) picks 0, the former take 1.
        if (k == active && left > 0) event->activeTake = Event_GetTake(event, std::min(active, left - 1));
        track->flags |= kTrackChangedFlag;
      }
      // `lost` spares events that had no takes to begin with; only those emptied by this command
      // are deleted. The groups are recorded first, since the deletion may alter them.
      if (SUCCEEDED(hr) && lost && Event_GetTakeCount(event) == 0) {
        UndoRecordEventGroups(project);
        hr = Track_DeleteEventAt(project, track, e, 0, TRUE);
      }
    }
  }
  bool removed = false;
  if (SUCCEEDED(hr)) {
    // Media answered with No drop out before any record is touched, so they keep their place in
    // the project and in the bins.
    remaining.erase(std::remove_if(remaining.begin(), remaining.end(), [&](QZMEDIA* m) { return Contains(kept, m); }),
                    remaining.end());
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
    for (QZMEDIA* m : remaining) {
      if (project->mediaList.GetRefCount(m) > 1) continue;  // events still use it
      // The id, and the path further down, are copied while the record is certain to exist; after
      // ReleaseEntry the pointer is not read again.
      const int32_t id = m->id;
      ReleaseShownChain(m);
      UndoRecordMedia(project, kUndoKindMediaRemoved, m);
      // A file of its own (not a generated medium or a sub-clip) goes after the step.
      const bool ownFile = !(m->flags & (QZMEDIA_F_GENERATED | QZMEDIA_F_SUBCLIP)) && m->path[0];
      const std::wstring path = ownFile ? m->path : L"";
      // Needs the record itself, so it has to come before the entry is released.
      Media_ReleaseSubclipSource(m, &project->mediaList);
      hr = project->mediaList.ReleaseEntry(m);
      if (FAILED(hr)) break;
      // Queued only after the release has worked: a record that could not be released does not put
      // its file up for deletion.
      if (deleteFiles && !path.empty()) files.push_back(path);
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
  // Not tied to success: once takes were deleted, the length is worked out again even if a later
  // step failed.
  if (takesRemoved) Project_UpdateLength(project, TRUE, TRUE);
  if (FAILED(hr)) return hr;
  // Files go only once the project no longer holds them.
  if (!files.empty()) {
    // A file that could not be deleted is reported although the removal from the project stands. A
    // Cancel gives S_FALSE, which is no failure, so the command still returns S_OK.
    const HRESULT deleted = MediaPool_DeleteMediaFiles(owner, files);
    if (FAILED(deleted)) return deleted;
  }
  return removed ? S_OK : S_FALSE;
}

HRESULT MediaPool_RemoveUnusedMediaUndoable(QZPROJECT* project) {
  if (!project) return QZ_E_NOPROJECT;
  UndoBegin(project, kUndoOpRemoveUnused, nullptr);
  UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
  std::vector<QZMEDIA*> all;
  project->mediaList.ForEach(&MediaPoolCommandsCollectAll, &all);
  // The records without users go into the undo step one by one beforehand, because
  // Project_RemoveUnusedMedia then takes them out in a single call.
  for (QZMEDIA* m : all)
    if (project->mediaList.GetRefCount(m) == 0) {
      ReleaseShownChain(m);
      UndoRecordMedia(project, kUndoKindMediaRemoved, m);
    }
  HRESULT hr = Project_RemoveUnusedMedia(project);
  // Any other result, S_FALSE included, neither marks the step modified nor refreshes the pool.
  if (hr == S_OK) {
    UndoMarkModified(project);
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  UndoEnd(project, FAILED(hr));
  return hr;
}

HRESULT MediaPool_RemoveFromBin(QZPROJECT* project, MediaBinNode* node, const std::vector<QZMEDIA*>& media) {
  if (!project || !node) return E_POINTER;
  const wchar_t* text = QzGetString(nullptr, IDS_MEDIA_POOL_COMMANDS_REMOVE_FROM_BIN);
  UndoBegin(project, kUndoOpRemoveFromBin, text);
  UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
  bool changed = false;
  // The operator |= does not short-circuit, so each media is tried even after an earlier one has
  // changed the bin.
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
    // Success other than S_OK counts as no change. A failure stops at that media, and UndoEnd is
    // told of it.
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
// Gathers the media ids at every depth below the node in the order they are met, without repeats:
// a media lying in two sub-bins is tested once.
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
  // With no selection, a top node or an earlier search result selected, the whole project is
  // searched. Any other node limits the search to the references below it.
  if (!node || node->kind == kBinNodeAllMedia || node->kind == kBinNodeBinsRoot || node->kind == kBinNodeSearch) {
    pool->project->mediaList.ForEach(&MediaPoolCommandsCollectAll, &candidates);
  } else {
    std::vector<uint32_t> ids;
    CollectInBin(node, &ids);
    for (uint32_t id : ids) {
      QZMEDIA* m = nullptr;
      // A reference whose id the media list does not know is passed over.
      if (SUCCEEDED(pool->project->mediaList.FindById(static_cast<int32_t>(id), &m)) && m) candidates.push_back(m);
    }
  }
  std::vector<uint32_t> found;
  MediaPoolItem item;
  for (QZMEDIA* m : candidates) {
    auto cached = pool->items.find(static_cast<uint32_t>(m->id));
    // Items the pool has already filled are reused. The others share one local item that is
    // overwritten on each turn, so `test` must not be kept beyond the loop body.
    const MediaPoolItem* test = cached != pool->items.end() ? cached->second : nullptr;
    if (!test) {
      MediaPoolItem_Fill(&item, m, pool->project);
      test = &item;
    }
    if (MediaSearch_Matches(*test, criteria)) found.push_back(static_cast<uint32_t>(m->id));
  }
  if (found.empty()) return 0;  // no results node for nothing
  MediaBinNode* search = BinNode_BuildSearchResults(pool->project, pool->nodes, found, label);
  if (!search) return 0;
  // The results are made last to first; they show in the candidates' order.
  std::reverse(search->children.begin(), search->children.end());
  // The tree is filled again first, so that the new node can have an item to look up and select.
  MediaPoolTree_Fill(pool);
  if (HTREEITEM item = MediaPool_TreeItemOf(pool, search)) TreeView_SelectItem(pool->tree, item);
  return static_cast<int>(found.size());
}

HRESULT MediaPool_RotateBy90Degrees(QZPROJECT* project, const std::vector<QZMEDIA*>& media, bool clockwise) {
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  UndoBegin(project, kUndoOpRotate, L"MediaPool_RotateBy90Degrees");
  // Resumed near the end; the code between has no return, and one added there would leave the
  // cache paused.
  VideoCache_Pause();
  bool rotated = false;
  for (QZMEDIA* m : media) {
    if (!m || (m->flags & QZMEDIA_F_OFFLINE)) continue;
    for (int i = 0; i < m->streamCount; ++i) {
      MediaStream& stream = m->streams[i];
      if (stream.type != kMediaStreamVideo || (stream.flags & MEDIASTREAM_F_NOTOPENED)) continue;
      // Recorded before the stream is altered. If that fails the stream is left as it is, since
      // its old rotation could not be brought back.
      if (FAILED(UndoRecordMedia(project, kUndoKindMedia, m))) continue;
      // The stream keeps its rotation in degrees: a quarter turn is 90.
      const int32_t quarter = ((stream.rotation / 90) % 4 + 4) % 4;
      // The double modulo brings any angle into 0 to 3 quarters: -90 gives -1, then 3. Clockwise
      // makes that (3 + 1) % 4 = 0 degrees, the other way (3 + 3) % 4 = 2, or 180. Adding 3
      // instead of taking away 1 avoids a negative remainder.
      MediaStream_SetUserRotation(&stream, (clockwise ? (quarter + 1) % 4 : (quarter + 3) % 4) * 90);
      // Cleared after the call, so the stream ends up without this flag whatever the call does
      // with it.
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
  // The matches are gathered in a list of their own before the selection is touched. From here on
  // each path must reach QzList_Destroy, so the loop breaks on failure instead of returning.
  HRESULT hr = QzList_CreateEx(&events, sizeof(QZEVENT*), 0, 16, 0);
  if (FAILED(hr)) return hr;
  for (QZMEDIA* media : selected)
    if (FAILED(hr = Selection_AddEventsUsingMedia(events, pool->project, media, 0))) break;
  if (SUCCEEDED(hr)) {
    // Reached only when every lookup has succeeded, so a failure leaves the selection as it was.
    // Without `add`, media that no event uses still clear the old selection.
    if (!add) TrackView_ClearSelectionAndRepaint(timeline);
    for (int i = 0; i < events->count; ++i) TrackView_AddToSelection(timeline, *QzList_Item<QZEVENT*>(events, i));
    TrackView_InvalidateAll(timeline, FALSE);
    hr = S_OK;
  }
  QzList_Destroy(events);
  return hr;
}

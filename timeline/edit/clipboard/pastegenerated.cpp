/*
 * Finds out whether events about to be pasted play generated media, asks whether they should get
 * copies of it, and makes those copies. The question works on the clipboard list and leaves the
 * project alone; its answer comes back as a flag that the caller acts on. The cloning works on
 * events that already stand in the project and swaps the medium of each affected take.
 */
#include "timeline/edit/clipboard/pastegenerated.h"

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "media/mediacopy.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/clipboard/pastedialogs.h"
#include "timeline/view/clipboard/eventclipboard.h"

bool EventClipboard_PlaysGeneratedMedia(const tQZLIST* list) {
  for (int i = 0; list && i < list->count; ++i) {
    const auto* item = *QzList_Item<const ClipEventItem*>(list, i);
    if (item->head.kind != kClipItemEvent || !item->body) continue;
    for (const ClipTake& take : item->body->takes)
      if (take.media && (take.media->flags & QZMEDIA_F_GENERATED)) return true;
  }
  return false;
}


HRESULT EventClipboard_AskGeneratedMedia(HWND owner, const tQZLIST* list, int32_t* clone) {
  if (!clone) return E_POINTER;
  *clone = 0;
  if (!EventClipboard_PlaysGeneratedMedia(list)) return S_FALSE;
  // The stored preference seeds the dialog and is overwritten only on result 0, so a failed or
  // cancelled dialog leaves both the preference and the zeroed *clone as they were.
  int32_t answer = g_appPrefs.editing.createNewGeneratorInstance ? 1 : 0;
  const int result = GeneratedMediaDialog_Show(owner, &answer);
  if (result < 0) return E_FAIL;
  if (result > 0) return QZ_E_CANCELLED;
  g_appPrefs.editing.createNewGeneratorInstance = answer;
  *clone = answer;
  return S_OK;
}

HRESULT Event_CloneGeneratedMedia(TrackViewContext* ctx, QZEVENT* event) {
  if (!ctx || !ctx->project || !event) return E_POINTER;
  QZPROJECT* project = ctx->project;
  MediaList& list = project->mediaList;
  for (int i = 0; i < Event_GetTakeCount(event); ++i) {
    QZTAKE* take = Event_GetTake(event, i);
    if (!take || !take->media || !(take->media->flags & QZMEDIA_F_GENERATED)) continue;
    QZMEDIA* copy = nullptr;
    HRESULT hr = Media_Copy(&copy, take->media, TRUE);
    if (FAILED(hr)) return hr;
    // The take's use is the entry's only one: undoing the step, which gives
    // back the added record before the event lists, takes the entry out.
    hr = list.Add(copy);
    if (SUCCEEDED(hr)) hr = UndoRecordMedia(project, kUndoKindMediaAdded, copy);
    if (SUCCEEDED(hr)) hr = list.AddRef(copy, 1);
    if (FAILED(hr)) return hr;
    // The old medium is released only once the copy is listed, recorded and counted. A failure
    // above thus leaves this take on its old medium, while takes handled earlier in the loop keep
    // their copies.
    list.Release(take->media);
    take->media = copy;
    copy->flags |= QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH;
  }
  return S_OK;
}

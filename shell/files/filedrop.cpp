/*
 * Turns files dragged or dropped on the main frame into an open list and decides who takes it: the
 * tool window under the cursor, through the handler registered for its kind, or the frame, which
 * opens the files itself. OLE drags pass through the drop target, which holds the list from enter
 * to leave or drop; WM_DROPFILES builds a list and goes through enter and drop in one call. Both
 * share one global drop state, so the code serves one drag at a time. Enter must come before over
 * and drop, because it sets whether tool windows are asked at all, and the drag's end must clear
 * the source key.
 */
#include "shell/files/filedrop.h"

#include <shellapi.h>
#include <shlobj.h>

#include <map>
#include <new>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/services/transport.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewdrop.h"
#include "shell/docking/dockwindow.h"
#include "shell/files/filedropmediapool.h"
#include "shell/files/panedropjob.h"
#include "shell/app/framecontext.h"
#include "interchange/open/openlist.h"
#include "shell/files/projectfiles.h"
#include "shell/jobs/jobmanager.h"

namespace {

constexpr int kMaxDropNameChars = MAX_PATH;
constexpr UINT kDropErrorOperation = 22;

// The drop state of the frame: the pane showing feedback, whether the drag
// holds files only, and the drag-source key (0 after a leave).
struct DropState {
  // Borrowed from the dock's window list; set while a pane's handler is being asked during a drag
  // and cleared once that handler is told the drag has left.
  DockWindow* feedbackPane = nullptr;
  BOOL filesOnly = FALSE;
  int sourceKey = 0;
};
DropState g_drop;
// Keyed by window kind, so tool windows of one kind share a handler.
std::map<int, PANEDROPHANDLER> g_handlers;

PANEDROPHANDLER HandlerOf(const DockWindow* pane) {
  if (!pane) return nullptr;
  const auto found = g_handlers.find(pane->kind);
  return found == g_handlers.end() ? nullptr : found->second;
}

// The tool window that is, or contains, the window.
DockWindow* DockWindow_FromChild(FrameContext* context, HWND window) {
  if (!context || !context->docks || !window) return nullptr;
  for (DockWindow* w : context->docks->windows) {
    // IsChild is true for descendants at any depth but not for the window itself, hence the
    // separate comparison.
    if (w && w->window && (w->window == window || IsChild(w->window, window))) return w;
  }
  return nullptr;
}

// Takes screen coordinates. Null means the frame itself or a window outside the tool windows, and
// callers treat both alike.
DockWindow* PaneAt(FrameContext* context, int x, int y) {
  HWND window = WindowFromPoint(POINT{x, y});
  if (!window || window == context->frame) return nullptr;
  return DockWindow_FromChild(context, window);
}

void LeaveFeedback(HWND* paneWindow) {
  // The handler gets a null list and the point -1, -1, so it must look at the mode before using
  // either. With no feedback pane there is no handler and only the state is cleared.
  if (PANEDROPHANDLER handler = HandlerOf(g_drop.feedbackPane)) handler(g_drop.feedbackPane->window, nullptr, -1, -1, DROP_MODE_LEAVE);
  g_drop.feedbackPane = nullptr;
  if (paneWindow) *paneWindow = nullptr;
}

// The frame's OLE drop target. Counting never frees: the frame frees it
// when it revokes it.
class CFrameDropTarget final : public IDropTarget {
 public:
  explicit CFrameDropTarget(FrameContext* context) : context_(context) {}
  ~CFrameDropTarget() { Reset(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IDropTarget || iid == IID_IUnknown) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    const LONG count = InterlockedIncrement(&refs_);
    // The results are held at 2 or more here and 1 or more in Release, so a caller never sees a
    // count of zero; neither call deletes the object.
    return count < 2 ? 2 : static_cast<ULONG>(count);
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = InterlockedDecrement(&refs_);
    return count < 1 ? 1 : static_cast<ULONG>(count);
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    if (!data) return E_INVALIDARG;
    keys_ = keys;
    if (data_ != data) {
      // The new object is referenced before the old one is released. When the same object enters
      // again, the reference already held is kept and no second one is taken.
      data->AddRef();
      if (data_) data_->Release();
      data_ = data;
    }
    // Entering again without a leave builds a fresh list, so the old one is freed first.
    OpenList_Free(list_);
    list_ = nullptr;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    HRESULT hr = data->GetData(&format, &medium);
    if (SUCCEEDED(hr)) {
      hr = medium.hGlobal ? FileDrop_ListFromHDrop(&list_, medium.hGlobal) : E_FAIL;
      ReleaseStgMedium(&medium);
    }
    // Unreadable data is answered with "no drop" and S_OK rather than an error. The data object
    // stays held while the list is null, which is how DragOver knows to refuse until the drag
    // leaves.
    if (FAILED(hr)) {
      OpenList_Free(list_);
      list_ = nullptr;
      if (effect) *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    (void)point;
    if (FileDrop_Enter(context_, list_, kDropSourceOutside)) {
      if (effect) *effect = DROPEFFECT_COPY;
    } else {
      if (effect) *effect = DROPEFFECT_NONE;
      OpenList_Free(list_);
      list_ = nullptr;
      QzErrorHandler_DetailsInit();
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
    if (!data_) return E_INVALIDARG;
    if (!list_) {
      if (effect) *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    keys_ = keys;
    // Only this one cursor value means refusal; whatever else a pane's handler returns is shown as
    // a copy.
    if (FileDrop_Over(context_, list_, point.x, point.y) == kDropCursorRefused) {
      if (effect) *effect = DROPEFFECT_NONE;
      return S_FALSE;
    }
    if (effect) *effect = DROPEFFECT_COPY;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DragLeave() override {
    keys_ = 0;
    // A list is held only after FileDrop_Enter has accepted it, so the shared drop state is left
    // only for a drag that entered it.
    if (list_) {
      FileDrop_Leave(context_);
      OpenList_Free(list_);
      list_ = nullptr;
    }
    if (data_) {
      data_->Release();
      data_ = nullptr;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    (void)keys;
    // A drop carrying another data object than the one that entered ends the old drag first, and
    // the next step enters the new one.
    if (data_ && data && data_ != data) DragLeave();
    HRESULT hr = S_OK;
    if (!data_ && data) hr = DragEnter(data, keys_, point, effect);
    // The button is already up when OLE reports the drop, so the keys passed in no longer show
    // which one was used. The keys saved from the last enter or over do.
    if (data_ && list_) FileDrop_Drop(context_, list_, point.x, point.y, (keys_ & MK_RBUTTON) ? TRUE : FALSE);
    // Runs after refused drops as well, freeing the list, releasing the data object and clearing
    // the source key.
    DragLeave();
    return hr;
  }

  // Lets go of the list and data without telling any pane; the revoking code resets the shared
  // drop state itself.
  void Reset() {
    OpenList_Free(list_);
    list_ = nullptr;
    if (data_) data_->Release();
    data_ = nullptr;
  }

 private:
  // Starts at 1 for the creator.
  volatile LONG refs_ = 1;
  FrameContext* context_;
  IDataObject* data_ = nullptr;
  // Owned here: panes and the drop functions borrow it for the length of a call.
  OpenList* list_ = nullptr;
  DWORD keys_ = 0;
};

CFrameDropTarget* g_target = nullptr;

// The dropped project first, then the rest of the list into the project
// current then (the dropped one, when it opened), its media in one undo step;
// the first entry that did not open is named in one box with the others' lines.
// A project dropped alone or with other files after it is loaded by a queued
// job (its media follow it by jobs of their own): the drop ends at once, the
// frame answering while the project loads.
void OpenDroppedList(HWND frame, OpenList* list) {
  // Only the front entry is checked. A project followed by a.wav skips the direct open below and
  // goes whole to OpenList_OpenFiles; two media files get the direct open with no flag; a single
  // entry gets it with the queue flag.
  const bool projectWithOthers = list->entries.size() > 1 && list->entries.front().type == OPENTYPE_PROJECT;
  // A project dropped alone loads by a queued job too.
  if (!projectWithOthers) OpenList_OpenFirstDirect(list, list->entries.size() == 1 ? OPENLIST_QUEUE_PROJECT : 0);
  if (OpenList_IsEmpty(list)) return;
  QzErrorHandler_DetailsInit();
  OpenList_OpenFiles(list, OPENLIST_QUEUE_AFTER_PROJECT);
  // Cancelled entries are passed over, since the user already knows of them, and the loop ends
  // after one box however many entries failed.
  for (const OpenListEntry& e : list->entries) {
    // A project that did not open was named in its own box.
    if (FAILED(e.status) && e.status != QZ_E_CANCELLED && e.type != OPENTYPE_PROJECT) {
      QzErrorHandler_MsgBox(frame, MB_ICONERROR, kDropErrorOperation, e.status, e.path, 0);
      break;
    }
  }
  QzErrorHandler_DetailsInit();
}

}  // namespace

// The point is ignored because the files open the same way wherever they land in the pane. A leave
// falls to the default, as there is no feedback to take down.
LRESULT FileDrop_OpenListPaneHandler(HWND pane, OpenList* list, int, int, int mode) {
  switch (mode) {
    case DROP_MODE_OVER:
      return OpenList_IsEmpty(list) ? kDropCursorRefused : kDropCursorAccept;
    case DROP_MODE_QUERY:
      return 1;
    case DROP_MODE_DROP_LEFT:
    case DROP_MODE_DROP_RIGHT:
      // Reached only when a drop is handed over without the frame (the
      // frame's own drop opens the list itself, before any pane is asked).
      if (!OpenList_IsEmpty(list)) OpenDroppedList(GetAncestor(pane, GA_ROOTOWNER), list);
      return 1;
    default:
      return 0;
  }
}

PANEDROPHANDLER FileDrop_PaneHandler(int kind) {
  const auto found = g_handlers.find(kind);
  return found == g_handlers.end() ? nullptr : found->second;
}

PANEDROPHANDLER FileDrop_SetPaneHandler(int kind, PANEDROPHANDLER handler) {
  PANEDROPHANDLER previous = nullptr;
  const auto found = g_handlers.find(kind);
  if (found != g_handlers.end()) previous = found->second;
  // A null handler removes the entry instead of storing null, so finding a kind in the map means
  // it has a handler.
  if (handler) g_handlers[kind] = handler;
  else g_handlers.erase(kind);
  return previous;
}

HRESULT Frame_RegisterDropTarget(FrameContext* context) {
  if (!context || !context->frame) return E_INVALIDARG;
  // At most one target exists, so an earlier one is taken down before the new one is made.
  Frame_RevokeDropTarget(context);
  auto* target = new (std::nothrow) CFrameDropTarget(context);
  if (!target) return E_OUTOFMEMORY;
  const HRESULT hr = RegisterDragDrop(context->frame, target);
  if (FAILED(hr)) {
    // Deleted directly, because Release does not free the object.
    delete target;
    return hr;
  }
  g_target = target;
  // Media dropped on the project media window go into the pool's current bin.
  if (!g_handlers.count(kDockKindProjectMedia)) g_handlers[kDockKindProjectMedia] = &FileDrop_ProjectMediaPaneHandler;
  return S_OK;
}

int Frame_RevokeDropTarget(FrameContext* context) {
  if (!g_target) return 1;
  // OLE must let go of the target before it is deleted, or a drag could still call into freed
  // memory.
  if (context && context->frame) RevokeDragDrop(context->frame);
  g_target->Reset();
  delete g_target;
  g_target = nullptr;
  // Also forgets the feedback pane, without sending its handler a leave.
  g_drop = DropState{};
  return 0;
}

IDropTarget* Frame_GetDropTarget() { return g_target; }

namespace {
class FramePreviewFallback final : public IPreviewDropFallback {
 public:
  // Looked up at each call, so after the frame revokes its target the preview gets null and not a
  // stale pointer.
  IDropTarget* Target() override { return Frame_GetDropTarget(); }
};
FramePreviewFallback g_previewFallback;
}  // namespace

IPreviewDropFallback* FileDrop_PreviewFallback() { return &g_previewFallback; }
int FileDrop_SourceKey() { return g_drop.sourceKey; }

int FileDrop_Enter(FrameContext* context, OpenList* list, int sourceKey) {
  if (!context || OpenList_IsEmpty(list)) return 0;
  // Type n has bit n - 1. A list of peak files alone (21) gives 0x100000, which the accepted mask
  // lacks, so it is refused. Type 2 gives 0x2, accepted and files only; type 3 gives 0x4, which is
  // in both masks, so tool windows are asked.
  const uint32_t mask = OpenList_Classify(list);
  // Refusal comes before the shared state is written, so it leaves that state as it was.
  if (!(mask & kDropAcceptedTypes)) return 0;
  g_drop.filesOnly = (mask & kDropNotFilesOnlyTypes) ? FALSE : TRUE;
  g_drop.sourceKey = sourceKey;
  return 1;
}

LRESULT FileDrop_Over(FrameContext* context, OpenList* list, int x, int y) {
  if (!context) return kDropCursorRefused;
  // Files-only drags are accepted anywhere over the frame, tool windows included, because the
  // frame opens them itself.
  if (g_drop.filesOnly) {
    LeaveFeedback(nullptr);
    return kDropCursorAccept;
  }
  DockWindow* pane = PaneAt(context, x, y);
  // The old pane hears of the leave before the new one is asked, so two panes do not show feedback
  // together.
  if (g_drop.feedbackPane && g_drop.feedbackPane != pane) LeaveFeedback(nullptr);
  // The frame itself (no tool window there) opens the list.
  if (!pane) return kDropCursorAccept;
  PANEDROPHANDLER handler = HandlerOf(pane);
  if (!handler) return kDropCursorRefused;
  g_drop.feedbackPane = pane;
  return handler(pane->window, list, x, y, DROP_MODE_OVER);
}

int FileDrop_Leave(FrameContext*) {
  // The files-only flag is left as it is; the next accepted enter sets it again.
  LeaveFeedback(nullptr);
  g_drop.sourceKey = 0;
  return 1;
}

int FileDrop_Drop(FrameContext* context, OpenList* list, int x, int y, BOOL right) {
  if (!context || !list) return 1;
  // A files-only drop is treated as if no tool window were there, matching the answer given while
  // dragging.
  DockWindow* pane = g_drop.filesOnly ? nullptr : PaneAt(context, x, y);
  // A pane that showed feedback and now takes the drop gets no leave here. In an OLE drag its
  // leave follows the drop, from the target's DragLeave.
  if (g_drop.feedbackPane && g_drop.feedbackPane != pane) LeaveFeedback(nullptr);
  PANEDROPHANDLER handler = HandlerOf(pane);
  const int mode = right ? DROP_MODE_DROP_RIGHT : DROP_MODE_DROP_LEFT;
  // A drag dropped back on the kind of window it started from goes straight to that window's
  // handler. Nothing is opened, and without a handler nothing happens.
  if (pane && pane->kind == g_drop.sourceKey) {
    if (handler) handler(pane->window, list, x, y, mode);
    return 1;
  }
  bool plugins = false;
  for (const OpenListEntry& e : list->entries) plugins |= e.type == OPENTYPE_PLUGIN;
  if (plugins && TransportClient_IsPlaying()) TransportClient_StopPreview();
  // These entries are dealt with before the choice between frame and pane, and may use up the
  // whole list.
  OpenList_ProcessType7Entries(list);
  if (OpenList_IsEmpty(list)) return 1;
  // A pane with the open-list handler would open the files just as the frame does, so it is served
  // here directly, with the frame as owner of any message box.
  if (!pane || handler == &FileDrop_OpenListPaneHandler) {
    OpenDroppedList(context->frame, list);
    return 1;
  }
  // A project dropped with files for the tool window loads by a queued job,
  // and the window takes the rest by a job behind it, once the loaded
  // project is current.
  OpenList_OpenFirstDirect(list, handler && JobManager_IsStarted() ? OPENLIST_QUEUE_AFTER_PROJECT : 0);
  if (OpenList_IsEmpty(list) || g_drop.filesOnly || !handler) return 1;
  // The job is given the pane's kind, the point and the mode to deliver the drop later. If it
  // cannot be queued, the handler below takes the list at once.
  if (list->loadQueued && SUCCEEDED(PaneDropJob_Queue(pane->kind, *list, POINT{x, y}, mode))) return 1;
  handler(pane->window, list, x, y, mode);
  return 1;
}

int FileDrop_QueryPane(FrameContext* context, int x, int y) {
  if (!context) return 0;
  DockWindow* pane = PaneAt(context, x, y);
  if (!pane) return 0;
  PANEDROPHANDLER handler = HandlerOf(pane);
  if (pane->kind == g_drop.sourceKey) {
    // The source pane's handler is asked, but its answer is not used: a drag over its own kind of
    // window counts as taken.
    if (handler) handler(pane->window, nullptr, x, y, DROP_MODE_QUERY);
    return 1;
  }
  return handler ? static_cast<int>(handler(pane->window, nullptr, x, y, DROP_MODE_QUERY)) : 0;
}

// Names added before a failure stay in the list, so the caller must free it whatever the result,
// and decides whether to use a partial one.
HRESULT FileDrop_ListFromHDrop(OpenList** list, HGLOBAL drop) {
  if (!list || !drop) return E_POINTER;
  const SIZE_T size = GlobalSize(drop);
  const auto* block = static_cast<const BYTE*>(GlobalLock(drop));
  if (!block) return E_INVALIDARG;
  HRESULT hr = S_OK;
  const auto* files = reinterpret_cast<const DROPFILES*>(block);
  // The names must start after the header and inside the block; the size is tested first so that
  // the header's fields are read only when they are there.
  if (size < sizeof(DROPFILES) || files->pFiles < sizeof(DROPFILES) || files->pFiles >= size) {
    hr = E_INVALIDARG;
  } else if (files->fWide) {
    // Names run to a double terminator; a block without one ends at its size.
    const auto* p = reinterpret_cast<const wchar_t*>(block + files->pFiles);
    const auto* end = reinterpret_cast<const wchar_t*>(block + size);
    // For "A", "B" and the final empty name, the walk adds A, steps over its terminator, adds B,
    // steps again and stops at the second zero in a row.
    while (p < end && *p && SUCCEEDED(hr)) {
      const wchar_t* start = p;
      while (p < end && *p) ++p;
      // The name ran into the end of the block without a terminator, so it cannot be passed on as
      // a string.
      if (p >= end) {
        hr = E_INVALIDARG;
        break;
      }
      hr = OpenList_Add(list, start);
      ++p;
    }
  } else {
    const auto* p = reinterpret_cast<const char*>(block + files->pFiles);
    const auto* end = reinterpret_cast<const char*>(block + size);
    while (p < end && *p && SUCCEEDED(hr)) {
      const char* start = p;
      while (p < end && *p) ++p;
      if (p >= end) {
        hr = E_INVALIDARG;
        break;
      }
      wchar_t name[kMaxDropNameChars];
      // The length passed leaves out the terminator, so the result has none and gets it below; one
      // place of the buffer is kept for it. A name of more than 259 characters fails the
      // conversion and ends the walk.
      const int chars = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, start, static_cast<int>(p - start), name,
                                            kMaxDropNameChars - 1);
      if (chars <= 0) {
        hr = HRESULT_FROM_WIN32(GetLastError());
        break;
      }
      name[chars] = 0;
      hr = OpenList_Add(list, name);
      ++p;
    }
  }
  GlobalUnlock(drop);
  return hr;
}

LRESULT Frame_OnDropFiles(FrameContext* context, HDROP drop) {
  return FileDrop_OnDropFilesAt(context, context ? context->frame : nullptr, drop);
}

LRESULT FileDrop_OnDropFilesAt(FrameContext* context, HWND receiver, HDROP drop) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  OpenList* list = nullptr;
  // The result is not looked at: names read before a failure are still opened, whereas DragEnter
  // discards the whole list.
  FileDrop_ListFromHDrop(&list, reinterpret_cast<HGLOBAL>(drop));
  if (list && context) {
    POINT at{};
    DragQueryPoint(drop, &at);
    // The drop point comes in client coordinates, while the search for the pane under it needs
    // screen ones.
    ClientToScreen(receiver ? receiver : context->frame, &at);
    if (FileDrop_Enter(context, list, kDropSourceOutside)) {
      // WM_DROPFILES does not say which button was used, so the drop counts as a left one.
      FileDrop_Drop(context, list, at.x, at.y, FALSE);
      // No leave follows on this path, so the source key is cleared here; otherwise the drag would
      // still seem to be under way.
      g_drop.sourceKey = 0;
    } else {
      // A pending kernel error says why; otherwise the plain warning.
      if (FAILED(QzErrorHandler_GetLastError())) {
        QzErrorHandler_MsgBox(context->frame, MB_ICONWARNING, kDropErrorOperation, S_OK, nullptr, QZERRBOX_PENDING);
      } else {
        QzErrorHandler_MsgBox(context->frame, MB_ICONWARNING, IDS_DROP_NOTHING_OPENED, S_OK, nullptr, 0);
      }
    }
  }
  OpenList_Free(list);
  SetCursor(previous);
  return 0;
}

#include "shell/app/refresh.h"

#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"

namespace {

struct Receiver {
  RefreshOrder order;
  REFRESHPROC proc;
  void* context;
};

// Registered and walked on the GUI thread; kept sorted by order.
std::vector<Receiver>& Receivers() {
  static std::vector<Receiver> receivers;
  return receivers;
}

int g_pendingCloseCode = 0;
volatile LONG g_flushing = 0;
// The flushes asked for and not yet run: kFlushAsked, with kFlushAskedForced
// when one of them was forced.
volatile LONG g_flushAsked = 0;
constexpr LONG kFlushAsked = 1;
constexpr LONG kFlushAskedForced = 2;

void Merge(RefreshMasks& into, const RefreshMasks& from) {
  into.ui |= from.ui;
  into.trackHeader |= from.trackHeader;
  into.project |= from.project;
  into.projectExtra |= from.projectExtra;
}

// Hands the masks to the receivers of the places [first, last].
void Deliver(const RefreshMasks& masks, int first, int last) {
  // A receiver may register or unregister others: walk a copy.
  const std::vector<Receiver> copy = Receivers();
  for (const Receiver& r : copy) {
    if (r.order < first || r.order > last) continue;
    r.proc(r.context, masks);
  }
}

// Takes the four masks out of RefreshFlags and hands them to the frame.
void FlushOnce(BOOL forced) {
  RefreshMasks masks;
  masks.project = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_PROJECT], 0));
  masks.projectExtra = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_PROJECT_EXTRA], 0));
  masks.ui = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_UI], 0));
  masks.trackHeader = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_TRACK_HEADER], 0));
  Frame_ApplyRefresh(Frame_GetContext(), masks, forced);
}

}  // namespace

HRESULT Refresh_Register(RefreshOrder order, REFRESHPROC receiver, void* context) {
  if (!receiver) return E_INVALIDARG;
  auto& list = Receivers();
  for (const Receiver& r : list) {
    if (r.proc == receiver && r.context == context) return S_FALSE;
  }
  size_t at = list.size();
  while (at > 0 && list[at - 1].order > order) --at;
  try {
    list.insert(list.begin() + static_cast<ptrdiff_t>(at), Receiver{order, receiver, context});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT Refresh_Unregister(REFRESHPROC receiver, void* context) {
  auto& list = Receivers();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].proc == receiver && list[i].context == context) {
      list.erase(list.begin() + static_cast<ptrdiff_t>(i));
      return S_OK;
    }
  }
  return S_FALSE;
}

int Refresh_ReceiverCount() { return static_cast<int>(Receivers().size()); }

void Frame_SetPendingCloseCode(int code) { g_pendingCloseCode = code; }

BOOL Frame_HasDeferredRefresh(FrameContext* context) { return context && context->hasDeferred; }

void Frame_RefreshScriptHost(const RefreshMasks& masks) {
  Deliver(masks, REFRESH_ORDER_SCRIPT_HOST, REFRESH_ORDER_SCRIPT_HOST);
}

void Frame_ApplyRefresh(FrameContext* context, const RefreshMasks& given, BOOL forced) {
  RefreshMasks masks = given;
  if (context) {
    if (context->busyOverlay && !forced) {
      Merge(context->deferred, masks);
      context->hasDeferred = TRUE;
      return;
    }
    Merge(masks, context->deferred);
    context->deferred = RefreshMasks{};
    context->hasDeferred = FALSE;
  }
  if (!masks.ui && !masks.trackHeader && !masks.project && !masks.projectExtra) return;

  Deliver(masks, REFRESH_ORDER_SCRIPT_HOST, REFRESH_ORDER_ALWAYS);
  if (masks.ui & REFRESH_UI_FRAME_TITLE) {
    Frame_UpdateTitle();
    if (g_pendingCloseCode < 0 && context && context->frame) {
      PostMessageW(context->frame, WM_CLOSE, static_cast<WPARAM>(g_pendingCloseCode), 0);
    }
  }
  Deliver(masks, REFRESH_ORDER_FRAME_TITLE, REFRESH_ORDER_STATUS_BAR);
  if (masks.project & REFRESH_PROJECT_CREATED) {
    // The active project's change word is the first mask.
    InterlockedAnd(&RefreshFlags[REFRESH_WORD_PROJECT], ~static_cast<LONG>(REFRESH_PROJECT_CREATED));
  }
  if ((masks.ui & REFRESH_UI_MENU_BAR) && !App_HasFlag(APPF_NO_WINDOW) && context && context->frame) {
    DrawMenuBar(context->frame);
  }
}

void Refresh_Flush(BOOL forced) {
  // A flush asked for while one runs (a receiver waiting on another thread
  // lets a sent message in, such as a modal job's completion, which flushes
  // the bits its step set) is run by that flush once it is done, not dropped:
  // the loop sleeps once it is empty, and the bits would wait for the next
  // posted message.
  InterlockedOr(&g_flushAsked, forced ? kFlushAskedForced : kFlushAsked);
  while (InterlockedCompareExchange(&g_flushing, 1, 0) == 0) {
    for (LONG asked; (asked = InterlockedExchange(&g_flushAsked, 0)) != 0;) FlushOnce((asked & kFlushAskedForced) != 0);
    InterlockedExchange(&g_flushing, 0);
    // A request made between the last take and the release is still ours.
    if (InterlockedCompareExchange(&g_flushAsked, 0, 0) == 0) break;
  }
}

void App_FlushPendingRefresh() { Refresh_Flush(TRUE); }

void App_MarkAllRefresh() {
  for (volatile LONG& word : RefreshFlags) InterlockedExchange(&word, -1);
}

BOOL App_IsRefreshPending() {
  for (volatile LONG& word : RefreshFlags) {
    if (InterlockedCompareExchange(&word, 0, 0) != 0) return TRUE;
  }
  return FALSE;
}

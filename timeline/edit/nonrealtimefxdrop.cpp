/*
 * Keeps at most one render request in g_pending and runs it from a timer callback. Posting
 * replaces a waiting request, RunPending takes it out, and forgetting cancels it. Nothing locks
 * g_pending, so all calls belong on the thread that pumps the strip's messages. The stored graph
 * reference is released once, by ClearPending or by RunPending.
 */
#include "timeline/edit/nonrealtimefxdrop.h"

#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// The one-shot timer that runs the request from the strip's message loop.
constexpr UINT_PTR kTimerNonRealTimeFxDrop = 0x4E52;
constexpr UINT kRunAtOnceMs = 0;

struct PendingRequest {
  HWND window = nullptr;
  TrackViewContext* ctx = nullptr;
  QZPROJECT* project = nullptr;
  QZEVENT* event = nullptr;
  CQzAudioGraph* graph = nullptr;  // referenced
};
PendingRequest g_pending;

void ClearPending() {
  if (g_pending.graph) g_pending.graph->Release();
  g_pending = PendingRequest{};
}

// Whether the event is still one of the project's (an edit may have removed it meanwhile).
bool InProject(QZPROJECT* project, const QZEVENT* event) {
  // Compares addresses without reading the event, which may already be freed.
  for (int t = 0, n = Project_GetTrackCount(project); t < n; ++t) {
    const QZTRACK* track = Project_GetTrackAt(project, t);
    if (!track || !track->events) continue;
    for (int i = 0; i < track->events->count; ++i)
      if (*QzList_Item<QZEVENT*>(track->events, i) == event) return true;
  }
  return false;
}

void CALLBACK RunPending(HWND window, UINT, UINT_PTR id, DWORD) {
  // A window timer repeats until killed, and a modal dialog's message loop would dispatch it
  // again.
  KillTimer(window, id);
  if (g_pending.window != window) return;
  PendingRequest request = g_pending;
  // Emptied before rendering, so a request posted while the dialog is open cannot release the
  // graph in use here.
  g_pending = PendingRequest{};
  TrackViewContext* ctx = request.ctx;
  // A stale request keeps S_FALSE and ends without a message.
  HRESULT hr = S_FALSE;
  if (ctx->project == request.project && InProject(request.project, request.event))
    hr = TrackView_RenderTakeThrough(ctx, request.event, request.graph);
  request.graph->Release();
  if (FAILED(hr) && IsWindow(window)) QzErrorHandler_MsgBox(window, MB_OK | MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
}

}  // namespace

HRESULT NonRealTimeFxDrop_Post(TrackViewContext* ctx, QZEVENT* event, CQzAudioGraph* graph) {
  if (!ctx || !event || !graph) return E_POINTER;
  if (!ctx->window || !ctx->project) return E_UNEXPECTED;
  if (g_pending.window && g_pending.window != ctx->window) KillTimer(g_pending.window, kTimerNonRealTimeFxDrop);
  ClearPending();
  if (!SetTimer(ctx->window, kTimerNonRealTimeFxDrop, kRunAtOnceMs, RunPending)) {
    const DWORD error = GetLastError();
    // An error code of zero would convert to S_OK, hence E_FAIL.
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  graph->AddRef();
  g_pending = PendingRequest{ctx->window, ctx, ctx->project, event, graph};
  return S_OK;
}

HRESULT NonRealTimeFxDrop_Forget(TrackViewContext* ctx) {
  if (!ctx || !g_pending.ctx || g_pending.ctx != ctx) return S_FALSE;
  if (g_pending.window) KillTimer(g_pending.window, kTimerNonRealTimeFxDrop);
  ClearPending();
  return S_OK;
}

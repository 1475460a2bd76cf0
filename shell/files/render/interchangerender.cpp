/*
 * Sorts out which outputs go to the EDL or AAF exporter, by a target's kind or a path's extension,
 * and hands such a target to that exporter's queue. The exporter reports back through
 * InterchangeRender_Ended, which leaves the result in g_waitedExport for an
 * InterchangeRender_Start that waits. That record holds a single export, so only one wait can be
 * under way at a time.
 */
#include "shell/files/render/interchangerender.h"

#include <cwchar>

#include "interchange/aaf/aafexport.h"
#include "interchange/edl/edljobs.h"
#include "kernel/vocabulary/results.h"
#include "mediapool/explorer/explorerpane.h"
#include "shell/jobs/jobmanager.h"

bool RenderTarget_IsInterchange(const RenderTarget* target) {
  return target && (target->kinds == RENDER_KIND_EDL || target->kinds == RENDER_KIND_AAF);
}

DWORD RenderTarget_InterchangeKindForPath(const wchar_t* path) {
  if (!path) return 0;
  const wchar_t* dot = wcsrchr(path, L'.');
  // A separator after the last dot means the dot belongs to a folder name: "C:\v1.edl\mix" leaves
  // ".edl\mix", which holds a slash, so the answer is 0.
  const wchar_t* slash = wcspbrk(dot ? dot : path, L"\\/");
  if (!dot || slash) return 0;
  if (_wcsicmp(dot, L".txt") == 0 || _wcsicmp(dot, L".edl") == 0) return RENDER_KIND_EDL;
  if (_wcsicmp(dot, L".aaf") == 0) return RENDER_KIND_AAF;
  return 0;
}

namespace {

// The export a waiting caller asks about: its path, and its result once it ended.
struct WaitedExport {
  bool waiting = false;
  bool ended = false;
  HRESULT result = S_OK;
  wchar_t path[MAX_PATH] = {};
};
WaitedExport g_waitedExport;

}  // namespace

void InterchangeRender_Ended(const wchar_t* path, HRESULT result) {
  if (!path) return;
  // AAF_S_NOTOVERWRITTEN passes SUCCEEDED although no file was written, so it has to be ruled out
  // by name.
  if (SUCCEEDED(result) && result != AAF_S_NOTOVERWRITTEN) Explorer_NotifyFileWritten(path, FALSE);
  if (g_waitedExport.waiting && lstrcmpiW(path, g_waitedExport.path) == 0) {
    g_waitedExport.ended = true;
    g_waitedExport.result = result;
  }
}

HRESULT InterchangeRender_Start(QZPROJECT* project, const RenderTarget* target, HWND owner, BOOL wait) {
  if (!project || !target) return E_POINTER;
  // Set up before the export is queued: it may run and end inside the queue call, and its result
  // would be lost if the record were not yet waiting.
  if (wait) {
    g_waitedExport = WaitedExport{};
    g_waitedExport.waiting = true;
    lstrcpynW(g_waitedExport.path, target->path, MAX_PATH);
  }
  HRESULT hr = E_INVALIDARG;
  if (target->kinds == RENDER_KIND_EDL) {
    hr = EDLExport_Queue(project, target->path, owner, &InterchangeRender_Ended);
  } else if (target->kinds == RENDER_KIND_AAF) {
    const BOOL legacy = (target->interchangeFlags & RENDER_INTERCHANGE_LEGACY) != 0;
    // Only the edit-protocol flavour embeds media.
    const BOOL embed = !legacy && (target->interchangeFlags & RENDER_INTERCHANGE_EMBED) != 0;
    hr = AAFExport_Queue(project, target->path, legacy, embed, owner, &InterchangeRender_Ended);
  }
  if (!wait) return hr;
  if (SUCCEEDED(hr) && JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  if (SUCCEEDED(hr)) {
    // The export ran (queued, or at once without a job manager): its own end decides.
    const HRESULT exported = g_waitedExport.ended ? g_waitedExport.result : QZ_E_CANCELLED;
    hr = exported == AAF_S_NOTOVERWRITTEN ? QZ_E_WRITEFAILED : exported;
  }
  g_waitedExport.waiting = false;
  return hr;
}

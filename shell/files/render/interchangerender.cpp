#include "shell/files/render/interchangerender.h"

#include <cwchar>

#include "interchange/aaf/aafexport.h"
#include "interchange/edl/edljobs.h"
#include "mediapool/explorer/explorerpane.h"
#include "shell/jobs/jobmanager.h"

bool RenderTarget_IsInterchange(const RenderTarget* target) {
  return target && (target->kinds == RENDER_KIND_EDL || target->kinds == RENDER_KIND_AAF);
}

DWORD RenderTarget_InterchangeKindForPath(const wchar_t* path) {
  if (!path) return 0;
  const wchar_t* dot = wcsrchr(path, L'.');
  const wchar_t* slash = wcspbrk(dot ? dot : path, L"\\/");
  if (!dot || slash) return 0;
  if (_wcsicmp(dot, L".txt") == 0 || _wcsicmp(dot, L".edl") == 0) return RENDER_KIND_EDL;
  if (_wcsicmp(dot, L".aaf") == 0) return RENDER_KIND_AAF;
  return 0;
}

void InterchangeRender_AnnounceWritten(const wchar_t* path) { Explorer_NotifyFileWritten(path, FALSE); }

HRESULT InterchangeRender_Start(QZPROJECT* project, const RenderTarget* target, HWND owner, BOOL wait) {
  if (!project || !target) return E_POINTER;
  HRESULT hr = E_INVALIDARG;
  if (target->kinds == RENDER_KIND_EDL) {
    hr = EDLExport_Queue(project, target->path, owner, &InterchangeRender_AnnounceWritten);
  } else if (target->kinds == RENDER_KIND_AAF) {
    const BOOL legacy = (target->interchangeFlags & RENDER_INTERCHANGE_LEGACY) != 0;
    // Only the edit-protocol flavour embeds media.
    const BOOL embed = !legacy && (target->interchangeFlags & RENDER_INTERCHANGE_EMBED) != 0;
    hr = AAFExport_Queue(project, target->path, legacy, embed, owner);
  }
  if (SUCCEEDED(hr) && wait && JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  return hr;
}

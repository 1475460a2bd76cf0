#include "render/rendermixdownrouting.h"

#include "model/mixer/mixdownrender.h"
#include "render/rendercore.h"

namespace {
// The live graph comes back after every pass: the next pass, a play or the
// next render finds the mixer as the user left it.
constexpr BOOL kRestoreLiveGraph = TRUE;
}  // namespace

HRESULT RenderMixdown_Begin(QZPROJECT* project, const RenderRequest* request, const RenderPass* pass,
                            RenderMixdownRouting* routing) {
  if (!routing) return E_POINTER;
  *routing = RenderMixdownRouting{project, pass ? pass->busMask : kRenderAllBuses, false};
  if (!project || !request || !pass) return E_POINTER;
  if (request->internalRender) return S_OK;
  const HRESULT hr = Project_BeginMixdownRouting(project, &request->audioFormat.Format, request->start,
                                                 request->length, routing->mask, kRestoreLiveGraph);
  if (hr == E_UNEXPECTED) return S_OK;  // no kernel mixer to route
  if (FAILED(hr)) return hr;
  routing->begun = true;
  return S_OK;
}

HRESULT RenderMixdown_End(RenderMixdownRouting* routing) {
  if (!routing || !routing->begun) return S_OK;
  routing->begun = false;
  return Project_EndMixdownRouting(routing->project, routing->mask, kRestoreLiveGraph);
}

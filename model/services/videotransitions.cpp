/*
 * Passes the timeline's requests about event edges to whichever transitions service is installed,
 * or to a quiet one that finds nothing. The free functions settle null arguments and output
 * buffers first, so these cases end the same way with or without an implementation. The edits take
 * a track and a time rather than an edge, so no hit has to be kept between a hit test and an edit.
 */
#include "model/services/videotransitions.h"

#include "kernel/base/qzservice.h"

namespace {
// What the timeline gets without an installed implementation: no edge is
// found and nothing changes.
struct QuietVideoTransitions final : IModelVideoTransitions {
  int HitTest(const TransitionView*, const QZTRACK*, int64_t, BOOL, TransitionHit* hit) override {
    // Clears the caller's struct, so no event pointer from an earlier hit survives a miss.
    if (hit) *hit = {};
    return kTransitionEdgeNone;
  }
  HRESULT ApplyPlugIn(QZPROJECT*, const TransitionView*, QZTRACK*, int64_t, const wchar_t*, int, QZEVENT* const*,
                      int) override {
    return S_FALSE;
  }
  HRESULT SetAtPosition(QZPROJECT*, const TransitionView*, QZTRACK*, int64_t, const wchar_t*) override {
    return S_FALSE;
  }
  HRESULT ConvertToCut(QZPROJECT*, const TransitionView*, QZTRACK*, int64_t) override { return S_FALSE; }
  BOOL NameOf(const wchar_t*, wchar_t* name, int size) override {
    if (name && size > 0) name[0] = 0;
    return FALSE;
  }
};

QzService<IModelVideoTransitions, QuietVideoTransitions> g_service;
}  // namespace

void ModelServices_SetVideoTransitions(IModelVideoTransitions* service) { g_service.Install(service); }
IModelVideoTransitions* ModelServices_GetVideoTransitions() { return g_service.Installed(); }

int VideoTransitions_HitTest(const TransitionView* view, const QZTRACK* track, int64_t time, BOOL allowCut,
                             TransitionHit* hit) {
  // Takes the result when the caller wants just the edge number; the implementation thus gets a
  // non-null `hit` from this call.
  TransitionHit local{};
  return g_service->HitTest(view, track, time, allowCut, hit ? hit : &local);
}

HRESULT VideoTransitions_ApplyPlugIn(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                                     const wchar_t* id, int presetIndex, QZEVENT* const* selected, int selectedCount) {
  if (!project || !track || !id) return E_POINTER;
  return g_service->ApplyPlugIn(project, view, track, time, id, presetIndex, selected, selectedCount);
}

HRESULT VideoTransitions_SetAtPosition(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                                       const wchar_t* id) {
  // Unlike in ApplyPlugIn, a null id is not refused here but goes on to the service as it is.
  if (!project || !track) return E_POINTER;
  return g_service->SetAtPosition(project, view, track, time, id);
}

HRESULT VideoTransitions_ConvertToCut(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time) {
  if (!project || !track) return E_POINTER;
  return g_service->ConvertToCut(project, view, track, time);
}

BOOL VideoTransitions_NameOf(const wchar_t* id, wchar_t* name, int size) {
  if (!name || size <= 0) return FALSE;
  // Emptied before the id is looked at: a null or empty id returns FALSE with an empty name and
  // never reaches the service.
  name[0] = 0;
  return id && *id ? g_service->NameOf(id, name, size) : FALSE;
}

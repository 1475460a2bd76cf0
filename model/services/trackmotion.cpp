/*
 * Stands between the model and the motion subsystem: the functions forward to
 * g_trackMotionService, most of them after a null test. A null record counts as a block without
 * motion in queries, freeing, copying and timeline edits, while a missing track, stream or output
 * pointer gives E_POINTER where it is tested. Implementations can thus rely on the arguments
 * tested here, but only when called through these functions.
 */
#include "model/services/trackmotion.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietTrackMotion final : IModelTrackMotion {
  // TRUE for every mask: a record that nothing can examine is taken to change the picture. Null
  // never arrives through TrackMotion_HasMotion, which answers FALSE for it first.
  BOOL HasMotion(const void*, int) override { return TRUE; }
  void ReleaseTrack(QZTRACK*) override {}
  void FreeData(void*) override {}
  ITrackMotionKeyframes* GetKeyframes(void*) override { return nullptr; }
  HRESULT OpenWindow(QZTRACK*, BOOL, int64_t) override { return E_NOTIMPL; }
  HRESULT SetMode3D(QZTRACK*, BOOL, BOOL) override { return S_FALSE; }
  HRESULT Persist(const void*, IStream*) override { return E_NOTIMPL; }
  // The output stays unwritten, and TrackMotion_LoadData does not clear it either, so after
  // E_NOTIMPL it still holds what the caller put there.
  HRESULT Load(IStream*, QZTRACK*, void**) override { return E_NOTIMPL; }
  // Writes through copy without a test, relying on TrackMotion_CopyData having turned a null
  // pointer away.
  HRESULT Copy(const void*, QZTRACK*, void** copy) override {
    *copy = nullptr;
    return E_NOTIMPL;
  }
  void AttachTrack(void*, QZTRACK*) override {}
  HRESULT FromVideoMotion(QZTRACK*, const VideoMotionRecord*) override { return S_FALSE; }
  HRESULT ApplyTimelineEdit(void*, int64_t, int64_t, int, BOOL) override { return E_NOTIMPL; }
};

QzService<IModelTrackMotion, QuietTrackMotion> g_trackMotionService;
}  // namespace

void ModelServices_SetTrackMotion(IModelTrackMotion* service) { g_trackMotionService.Install(service); }
IModelTrackMotion* ModelServices_GetTrackMotion() { return g_trackMotionService.Installed(); }

BOOL TrackMotion_HasMotion(const void* motion, int mask) {
  if (!motion) return FALSE;
  return g_trackMotionService->HasMotion(motion, mask);
}

void TrackMotion_ReleaseTrack(QZTRACK* track) {
  if (track) g_trackMotionService->ReleaseTrack(track);
}

void TrackMotion_NotifyTrackChanged(QZTRACK* track) {
  // The quiet struct does not override TrackChanged, so without an implementation the empty body
  // in the interface runs.
  if (track) g_trackMotionService->TrackChanged(track);
}

void TrackMotion_FreeData(void* motion) {
  if (motion) g_trackMotionService->FreeData(motion);
}

ITrackMotionKeyframes* TrackMotion_GetKeyframes(void* motion) {
  return motion ? g_trackMotionService->GetKeyframes(motion) : nullptr;
}

HRESULT TrackMotionWindow_Open(QZTRACK* track, BOOL parentBlock, int64_t time) {
  if (!track) return E_POINTER;
  return g_trackMotionService->OpenWindow(track, parentBlock, time);
}

HRESULT TrackMotion_SetMode3D(QZTRACK* track, BOOL parentBlock, BOOL threeD) {
  if (!track) return E_POINTER;
  return g_trackMotionService->SetMode3D(track, parentBlock, threeD);
}

HRESULT TrackMotion_UpdateDisplayAspect(QZTRACK* track, double aspect) {
  if (!track) return E_POINTER;
  return g_trackMotionService->UpdateDisplayAspect(track, aspect);
}

HRESULT TrackMotion_PersistData(const void* motion, IStream* stream) {
  if (!motion || !stream) return E_POINTER;
  return g_trackMotionService->Persist(motion, stream);
}

// The track is not tested, so a null track reaches the implementation.
HRESULT TrackMotion_LoadData(IStream* stream, QZTRACK* track, void** motion) {
  if (!stream || !motion) return E_POINTER;
  return g_trackMotionService->Load(stream, track, motion);
}

void TrackMotion_AttachTrack(void* motion, QZTRACK* track) {
  if (motion) g_trackMotionService->AttachTrack(motion, track);
}

// The output is cleared before anything can fail. A null record is a successful copy of nothing:
// S_OK with null in the output. A real record without an implementation gives E_NOTIMPL, also with
// null.
HRESULT TrackMotion_CopyData(const void* motion, QZTRACK* track, void** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  return motion ? g_trackMotionService->Copy(motion, track, copy) : S_OK;
}

HRESULT TrackMotion_FromVideoMotion(QZTRACK* track, const VideoMotionRecord* record) {
  if (!track || !record) return E_POINTER;
  return g_trackMotionService->FromVideoMotion(track, record);
}

HRESULT TrackMotion_ApplyTimelineEditData(void* motion, int64_t start, int64_t length, int kind, BOOL respectPins) {
  // A block without a record has no rows to edit, so this is S_FALSE and not an error; a caller
  // can pass each block's record without testing it.
  if (!motion) return S_FALSE;
  return g_trackMotionService->ApplyTimelineEdit(motion, start, length, kind, respectPins);
}

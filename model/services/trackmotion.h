// What the model asks of the track motion records and window: whether a
// compositing block's record changes the picture, its keyframes, freeing it,
// and opening or releasing the window. The motion subsystem implements it;
// start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>

class ITrackMotionKeyframes;
struct IStream;
struct QZTRACK;
struct VideoMotionRecord;

// Masks of TrackMotion_HasMotion.
enum : int {
  QZMOTION_ANY = -1,
  QZMOTION_SHADOW = 2,
  QZMOTION_GLOW = 4,
  QZMOTION_MOTION = 8,
};

struct IModelTrackMotion {
  virtual BOOL HasMotion(const void* motion, int mask) = 0;
  virtual void ReleaseTrack(QZTRACK* track) = 0;
  // The track's compositing or motion changed: the window showing it re-reads it.
  virtual void TrackChanged(QZTRACK* /*track*/) {}
  virtual void FreeData(void* motion) = 0;
  virtual ITrackMotionKeyframes* GetKeyframes(void* motion) = 0;
  virtual HRESULT OpenWindow(QZTRACK* track, BOOL parentBlock, int64_t time) = 0;
  // Converts the motion of the track's block between 2-D and 3-D (`threeD`);
  // S_FALSE when the block has nothing to convert.
  virtual HRESULT SetMode3D(QZTRACK* /*track*/, BOOL /*parentBlock*/, BOOL /*threeD*/) { return S_FALSE; }
  // The project's display aspect became `aspect`: the track's own motion
  // keeps its boxes where they were in the frame. S_FALSE when nothing changed.
  virtual HRESULT UpdateDisplayAspect(QZTRACK* /*track*/, double /*aspect*/) { return S_FALSE; }
  // The stored form of a block's record (not null).
  virtual HRESULT Persist(const void* /*motion*/, IStream* /*stream*/) { return E_NOTIMPL; }
  // Reads a stored record for the track; null when it holds no motion.
  // E_NOTIMPL only without reading anything.
  virtual HRESULT Load(IStream* /*stream*/, QZTRACK* /*track*/, void** /*motion*/) { return E_NOTIMPL; }
  // A copy of a record for `track`, owning its keyframes.
  virtual HRESULT Copy(const void* /*motion*/, QZTRACK* /*track*/, void** copy) {
    *copy = nullptr;
    return E_NOTIMPL;
  }
  // The record now belongs to `track` (records move between tracks in undo).
  virtual void AttachTrack(void* /*motion*/, QZTRACK* /*track*/) {}
  // Builds the track's own motion from an older project's video-motion
  // record when the own motion is not present; S_FALSE when nothing was made.
  virtual HRESULT FromVideoMotion(QZTRACK* /*track*/, const VideoMotionRecord* /*record*/) { return S_FALSE; }
  // Applies a timeline edit of [start, start + length) to every row of a
  // record: kind 0 delete, 1 delete and close, 2 open, 3 open and reorder
  // (the ripple with pins, kept when `respectPins`).
  virtual HRESULT ApplyTimelineEdit(void* /*motion*/, int64_t /*start*/, int64_t /*length*/, int /*kind*/,
                                    BOOL /*respectPins*/) {
    return E_NOTIMPL;
  }

 protected:
  ~IModelTrackMotion() = default;
};

// Installs the implementation (null takes it back). Without one, the model's
// calls below give the quiet answer stated beside each.
void ModelServices_SetTrackMotion(IModelTrackMotion* service);
IModelTrackMotion* ModelServices_GetTrackMotion();

// Whether a track motion record changes the picture; FALSE for none, TRUE for any
// record without an implementation.
BOOL TrackMotion_HasMotion(const void* motion, int mask);
// Makes the track motion window let go of the track (it is going); nothing without an implementation.
void TrackMotion_ReleaseTrack(QZTRACK* track);
// Tells the track motion window that the track's compositing mode or motion
// changed; nothing without an implementation.
void TrackMotion_NotifyTrackChanged(QZTRACK* track);
// Frees a block's motion record; nothing without an implementation (no record was made).
void TrackMotion_FreeData(void* motion);
// How a block's record shows its keyframes; null for none and without an implementation.
ITrackMotionKeyframes* TrackMotion_GetKeyframes(void* motion);
// Converts the motion of a compositing block between 2-D and 3-D; S_FALSE
// without an implementation (no record was made to convert).
HRESULT TrackMotion_SetMode3D(QZTRACK* track, BOOL parentBlock, BOOL threeD);
// The track's own motion re-expressed for a new display aspect of the
// project (pixel aspect x width / height): S_OK when its keyframes changed,
// S_FALSE when there was nothing to change (and without an implementation).
HRESULT TrackMotion_UpdateDisplayAspect(QZTRACK* track, double aspect);
// The stored form of a non-null record; E_NOTIMPL without an implementation.
HRESULT TrackMotion_PersistData(const void* motion, IStream* stream);
// Reads a stored record (null when it holds none); E_NOTIMPL without an implementation.
HRESULT TrackMotion_LoadData(IStream* stream, QZTRACK* track, void** motion);
// A copy of a record for `track` (null for null); E_NOTIMPL without an implementation.
HRESULT TrackMotion_CopyData(const void* motion, QZTRACK* track, void** copy);
// Tells a record which track holds it now; nothing for null.
void TrackMotion_AttachTrack(void* motion, QZTRACK* track);
// Older projects kept a track's motion as a video-motion record: builds the
// track's own motion from it unless the track already has its own; S_FALSE
// when nothing was made (and without an implementation). The caller frees
// the record.
HRESULT TrackMotion_FromVideoMotion(QZTRACK* track, const VideoMotionRecord* record);
// A timeline edit applied to a record's rows (see IModelTrackMotion);
// E_NOTIMPL without an implementation.
HRESULT TrackMotion_ApplyTimelineEditData(void* motion, int64_t start, int64_t length, int kind, BOOL respectPins);
// Opens the track motion window on the track (the parent block's motion with
// `parentBlock`) at the time; E_POINTER without a track, E_NOTIMPL without a window.
HRESULT TrackMotionWindow_Open(QZTRACK* track, BOOL parentBlock, int64_t time);

// What scripts reach of an event's pan/crop and of a track's motion: two COM
// objects the scripting object model hands out (that host is not built; the
// objects are made here for an event or for a track index of a project).
// Methods come in the interface order of the script API. Pan/crop keyframe
// methods take a row that must be 0 (the mask row has no scripting access).
// Track motion methods name a set and row by a motion code (0 own position,
// 1 own shadow, 2 own glow, 3 to 5 the same of the parent set) and keyframes
// by script ids.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/maths/qzeditbox.h"

struct QZEVENT;
struct QZPROJECT;
struct TrackMotionKeyframeHead;

// {7C5E2A41-93B0-4F7D-9E61-2B4D8A0C1E51}
inline constexpr IID IID_IQzScriptPanCrop = {0x7c5e2a41, 0x93b0, 0x4f7d, {0x9e, 0x61, 0x2b, 0x4d, 0x8a, 0x0c, 0x1e, 0x51}};
// {7C5E2A42-93B0-4F7D-9E61-2B4D8A0C1E51}
inline constexpr IID IID_IQzScriptTrackMotion = {0x7c5e2a42, 0x93b0, 0x4f7d, {0x9e, 0x61, 0x2b, 0x4d, 0x8a, 0x0c, 0x1e, 0x51}};

struct IQzScriptPanCrop : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFlags(uint32_t* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStretchToFill(int32_t on) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKeyframeCount(int32_t row, int32_t* count) = 0;
  // A negative time, or one past the event's length, becomes the length.
  virtual HRESULT STDMETHODCALLTYPE AddKeyframe(int32_t row, int64_t time, int32_t* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteKeyframe(int32_t row, int32_t index) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKeyframeTime(int32_t row, int32_t index, int64_t* time) = 0;
  // The time is clamped to 0 .. the event's length.
  virtual HRESULT STDMETHODCALLTYPE MoveKeyframe(int32_t row, int32_t index, int64_t time, int32_t* newIndex) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSmoothness(int32_t row, int32_t index, float* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSmoothness(int32_t row, int32_t index, float value) = 0;
  // Points 0 to 3 the corners, 4 the quad's centre point.
  virtual HRESULT STDMETHODCALLTYPE GetPoint(int32_t row, int32_t index, int32_t point, float* x, float* y) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPoint(int32_t row, int32_t index, int32_t point, float x, float y) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCorners(int32_t row, int32_t index, float xy[8]) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCorners(int32_t row, int32_t index, const float xy[8]) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRotation(int32_t row, int32_t index, double* angle) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRotation(int32_t row, int32_t index, double angle) = 0;
  virtual HRESULT STDMETHODCALLTYPE Move(int32_t row, int32_t index, float dx, float dy) = 0;
  virtual HRESULT STDMETHODCALLTYPE Scale(int32_t row, int32_t index, float sx, float sy) = 0;
  virtual HRESULT STDMETHODCALLTYPE Rotate(int32_t row, int32_t index, double angle) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurveType(int32_t row, int32_t index, int32_t* curve) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurveType(int32_t row, int32_t index, int32_t curve) = 0;
};

// The box values a script reads and writes, in frame units and radians.
enum : int32_t {
  kScriptBoxPositionX = 0, kScriptBoxPositionY, kScriptBoxPositionZ,
  kScriptBoxWidth, kScriptBoxHeight, kScriptBoxDepth,
  kScriptBoxRotationX, kScriptBoxRotationY, kScriptBoxRotationZ,
  kScriptBoxCentreX, kScriptBoxCentreY, kScriptBoxCentreZ,
  kScriptBoxOrientationX, kScriptBoxOrientationY, kScriptBoxOrientationZ,
  kScriptBoxValues
};

// The values of a shadow or glow keyframe besides its box and colour.
enum : int32_t { kScriptFxBlur = 0, kScriptFxIntensity = 1 };

struct IQzScriptTrackMotion : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE HasMotion(int32_t code, int32_t* has) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsRowOn(int32_t code, int32_t* on) = 0;
  // Shadow and glow codes only; E_ACCESSDENIED for a 3-D set.
  virtual HRESULT STDMETHODCALLTYPE SetRowOn(int32_t code, int32_t on) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKeyframeCount(int32_t code, int32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKeyframeId(int32_t code, int32_t index, int32_t* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddKeyframe(int32_t code, int64_t time, int32_t* id) = 0;
  // S_FALSE for the row's only keyframe or an id not found.
  virtual HRESULT STDMETHODCALLTYPE DeleteKeyframe(int32_t code, int32_t id) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKeyframeIndex(int32_t code, int32_t id, int32_t* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKeyframeTime(int32_t code, int32_t id, int64_t* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetKeyframeTime(int32_t code, int32_t id, int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSmoothness(int32_t code, int32_t id, double* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSmoothness(int32_t code, int32_t id, double value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurve(int32_t code, int32_t id, int32_t* curve) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurve(int32_t code, int32_t id, int32_t curve) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSelected(int32_t code, int32_t id, int32_t* selected) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSelected(int32_t code, int32_t id, int32_t selected) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBoxValue(int32_t code, int32_t id, int32_t what, double* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBoxValue(int32_t code, int32_t id, int32_t what, double value) = 0;
  // A shadow or glow keyframe's blur (what 0) or intensity (what 1), each
  // 0 to 1, and its colour as red, green, blue and alpha from 0 to 1; E_FAIL
  // for a keyframe of the position row, E_INVALIDARG for a value outside 0 to 1.
  virtual HRESULT STDMETHODCALLTYPE GetFxValue(int32_t code, int32_t id, int32_t what, double* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFxValue(int32_t code, int32_t id, int32_t what, double value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFxColour(int32_t code, int32_t id, float rgba[4]) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFxColour(int32_t code, int32_t id, const float rgba[4]) = 0;
  // Sets the track's own (parent 0) or parent compositing mode and its
  // compositor (null: none). When the set would enter or leave 3-D and
  // `confirm` is set, the question of the compositing mode change is asked
  // first (S_FALSE when declined, nothing changed). The motion is then
  // converted for the new mode (entering 3-D drops the shadow and glow,
  // leaving it flattens the Position boxes); E_INVALIDARG for the parent
  // mode of a track that is no compositing parent.
  virtual HRESULT STDMETHODCALLTYPE SetCompositingMode(int32_t parent, int32_t mode, const GUID* compositor,
                                                       int32_t confirm) = 0;
};

// The scripting object of the event's pan/crop (one reference).
HRESULT PanCropScript_Create(QZEVENT* event, IQzScriptPanCrop** out);
// The scripting object of the motion of the project's track at `trackIndex`,
// found again at every call.
HRESULT TrackMotionScript_Create(QZPROJECT* project, int32_t trackIndex, IQzScriptTrackMotion** out);

// The raw box of a keyframe, in and out.
void TrackMotion_GetKeyframeBoxRaw(tBOUNDINGEDITBOX* box, const TrackMotionKeyframeHead* keyframe);
void TrackMotion_PutKeyframeBoxRaw(TrackMotionKeyframeHead* keyframe, const tBOUNDINGEDITBOX* box);

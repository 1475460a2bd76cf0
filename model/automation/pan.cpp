/*
 * Reads and sets the pan of audio tracks, edits the pan envelopes by lane, and converts stereo
 * panning to surround. A lane stands for one envelope, except lane 0, where pan and front/back are
 * edited as a pair. The surround path matches the two by point index, so adding, changing, sorting
 * and deleting in lane 0 is done to both. Point changes are written to an edit list between
 * Envelope_PrepareEdit and Envelope_Publish. The last functions map surround commands and channel
 * masks to names.
 */
#include "model/automation/pan.h"

#include <cstring>

#include "model/services/transport.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/text/qzlang.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/automation/automationenvelopes.h"
#include "model/core/envelopeeval.h"
#include "model/automation/envelopesurround.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr int32_t kUndoPanMode = 111;
// The channel-group commands of the surround pan menu: front, center, LFE, rear.
constexpr int32_t kCommandSurroundFront = CMD_TRACK_SURROUND_FRONT;
constexpr int32_t kCommandSurroundRear = CMD_TRACK_SURROUND_REAR;

// Lane 0 gives only the pan envelope here; its partner comes from FrontBackOf. An unknown lane
// gives null, which the lane functions treat like a missing envelope.
Envelope* LaneEnvelope(const EnvelopeList* list, int32_t lane) {
  if (!list) return nullptr;
  switch (lane) {
    case 0: return EnvelopeList_Find(list, kEnvPan);
    case 1: return EnvelopeList_Find(list, kEnvSurroundCenter);
    case 2: return EnvelopeList_Find(list, kEnvSurroundSmoothness);
    default: return nullptr;
  }
}

// Null for every lane but 0, so the callers can run the same code for all lanes and touch a second
// envelope only where there is one.
Envelope* FrontBackOf(const EnvelopeList* list, int32_t lane) {
  return lane == 0 && list ? EnvelopeList_Find(list, kEnvSurroundFrontBack) : nullptr;
}

// An envelope that exists but holds no points counts as having none.
bool HasPoints(const EnvelopeList* list, int32_t key) {
  const Envelope* envelope = list ? EnvelopeList_Find(list, key) : nullptr;
  return envelope && Envelope_PointCount(envelope) > 0;
}

// A point of the edit list made writable, or null.
tQZENVELOPE_PT* WritablePoint(Envelope* envelope, int32_t index) {
  // The index is tested first, so a bad one never opens an edit. After a non-null result the
  // caller has to finish with Envelope_Publish.
  if (!envelope || index < 0 || index >= Envelope_PointCount(envelope)) return nullptr;
  if (FAILED(Envelope_PrepareEdit(envelope, 0))) return nullptr;
  return QzList_Item<tQZENVELOPE_PT>(envelope->editPoints, index);
}

// A null argument leaves that part of the point as it is. Points are not reordered after a change
// of time; that is the job of SurroundPanLane_SortPoints.
bool ChangePoint(Envelope* envelope, int32_t index, const int32_t* shape, const int64_t* time, const BOOL* selected,
                 const uint8_t* extra) {
  tQZENVELOPE_PT* point = WritablePoint(envelope, index);
  if (!point) return false;
  if (shape) point->curve = EnvelopeShape_ToCurve(*shape);
  // A negative time is stored as 0.
  if (time) point->time = *time < 0 ? 0 : *time;
  if (extra) std::memcpy(point->reserved, extra, 8);
  // Bit 0 marks selection and the other bits stay: flags 3 become 2 when the point is deselected,
  // which keeps the current-point bit.
  if (selected) point->flags = *selected ? point->flags | 1u : point->flags & ~1u;
  Envelope_Publish(envelope);
  return true;
}

// Sets bit 1 on the point at `index` and clears it on the others among the first `count`, so at
// most one of these is current. An index outside that range, such as -1, clears them all.
void SetCurrentBits(Envelope* envelope, int32_t count, int32_t index) {
  if (!envelope || FAILED(Envelope_PrepareEdit(envelope, 0))) return;
  const int32_t n = Envelope_PointCount(envelope) < count ? Envelope_PointCount(envelope) : count;
  for (int32_t i = 0; i < n; ++i) {
    tQZENVELOPE_PT* point = QzList_Item<tQZENVELOPE_PT>(envelope->editPoints, i);
    point->flags = i == index ? point->flags | 2u : point->flags & ~2u;
  }
  Envelope_Publish(envelope);
}

bool PanMasterIsSurround(const QZPROJECT* project) {
  return project && project->audioProps && project->audioProps->masterBusMode == kMasterModeSurround;
}

}  // namespace

int32_t Track_SetPanMode(QZTRACK* track, int32_t mode) {
  if (!track || track->type != QZTRACK_AUDIO) return 0;
  const int32_t current = track->audio.panMode;
  // The surround part of the mode always comes from the track's present value; a caller can change
  // only the remaining bits.
  const int32_t word = (mode & ~kPanModeSurround) | (current & kPanModeSurround);
  // An unchanged mode leaves no undo step and sends no notification.
  if (word == current) return current;
  QZPROJECT* project = track->project;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    UndoBegin(project, kUndoPanMode, nullptr);
    // The track is recorded before the new mode is written, so that undo gets the old one.
    UndoRecordTrack(project, track, kUndoKindAudioTrackData, 0);
    track->audio.panMode = word;
    UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  // The inner block has ended the guard's lifetime by now, so listeners are told after the modify
  // lock taken above is gone.
  Project_SetChanged(project, QZCHANGE_ENVELOPES | QZCHANGE_NAMES);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, track);
  return word;
}

// Reads the position in one of three ways: from the trim parameters when the track's
// automation-controls flag is clear, from the spline path when the flag is set and all four
// envelopes exist, and otherwise from the plain parameters one at a time. `state` stays untouched
// when the arguments are refused.
HRESULT Track_GetPanAt(QZTRACK* track, SurroundPanState* state, int64_t time) {
  if (!track || !state) return E_POINTER;
  if (track->type != QZTRACK_AUDIO || !track->automation) return E_INVALIDARG;
  ProjectLockGuard lock(track->project, QZLOCK_READ);
  CAutomationInterface* automation = track->automation;
  state->panMode = track->audio.panMode;
  if (!(track->flags & QZTRACK_F_AUTOMATION_CTRLS)) {
    state->x = automation->GetValueAt(kParamPanTrim, 0, time);
    state->y = automation->GetValueAt(kParamSurroundFrontBackTrim, 0, time);
    state->smoothness = automation->GetValueAt(kParamSurroundSmoothness, 0, time);
    state->center = automation->GetValueAt(kParamSurroundCenterTrim, 0, time);
    return S_OK;
  }
  float x = 0.0f, y = 0.0f, center = 0.0f;
  // The path's own smoothness is not asked for (null); like the other two ways, this one takes it
  // from the automation interface.
  if (SUCCEEDED(EnvelopeList_EvaluateSurroundPanPath(&track->envelopes, &x, &y, nullptr, &center, time))) {
    state->x = x;
    state->y = y;
    state->center = center;
    state->smoothness = automation->GetValueAt(kParamSurroundSmoothness, 0, time);
    return S_OK;
  }
  state->x = automation->GetValueAt(kParamPan, 0, time);
  state->y = automation->GetValueAt(kParamSurroundFrontBack, 0, time);
  state->smoothness = automation->GetValueAt(kParamSurroundSmoothness, 0, time);
  state->center = automation->GetValueAt(kParamSurroundCenter, 0, time);
  return S_OK;
}

HRESULT Track_SetSurroundPanPosition(QZTRACK* track, float x, float y) {
  if (!track || !track->automation) return E_POINTER;
  // The cursor is read once, so the comparison and both writes refer to the same time even if the
  // transport moves meanwhile.
  const int64_t time = TransportClient_GetPosition(0);
  SurroundPanState state{};
  HRESULT hr = Track_GetPanAt(track, &state, time);
  if (FAILED(hr)) return hr;
  // The comparison is exact, and S_FALSE tells the caller that nothing was written.
  if (state.x == x && state.y == y) return S_FALSE;
  ProjectLockGuard lock(track->project, QZLOCK_READ);
  const BOOL controls = (track->flags & QZTRACK_F_AUTOMATION_CTRLS) ? TRUE : FALSE;
  // The track's flag picks which variant of each parameter is written. Front/back follows only
  // when pan was accepted, and the first failure is returned.
  hr = track->automation->SetValueAt(EnvelopeType_SelectVariant(controls, kParamPan), 0, 2, time, x, TRUE);
  if (SUCCEEDED(hr))
    hr = track->automation->SetValueAt(EnvelopeType_SelectVariant(controls, kParamSurroundFrontBack), 0, 2, time, y,
                                       TRUE);
  return hr;
}

HRESULT Track_SetSurroundPanCenter(QZTRACK* track, float value) {
  if (!track || !track->automation) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  const BOOL controls = (track->flags & QZTRACK_F_AUTOMATION_CTRLS) ? TRUE : FALSE;
  return track->automation->SetValueAtCursor(EnvelopeType_SelectVariant(controls, kParamSurroundCenter), 0, 2, value,
                                             TRUE);
}

// Smoothness has no variant to select: the same parameter is written whatever the track's flag
// says, matching what Track_GetPanAt reads.
HRESULT Track_SetSurroundPanSmoothness(QZTRACK* track, float value) {
  if (!track || !track->automation) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  return track->automation->SetValueAtCursor(kParamSurroundSmoothness, 0, 2, value, TRUE);
}

BOOL EnvelopeList_HasPanPoints(const EnvelopeList* list) { return HasPoints(list, kEnvPan) ? TRUE : FALSE; }

// One point in any of the four envelopes is enough.
BOOL EnvelopeList_HasSurroundPanPoints(const EnvelopeList* list) {
  for (int32_t key : {kEnvPan, kEnvSurroundFrontBack, kEnvSurroundSmoothness, kEnvSurroundCenter})
    if (HasPoints(list, key)) return TRUE;
  return FALSE;
}

int32_t SurroundPanLane_GetPointCount(const EnvelopeList* list, int32_t lane) {
  return Envelope_PointCount(LaneEnvelope(list, lane));
}

// 0 is also the answer for a missing envelope, so check SurroundPanLane_GetPointCount before using
// the index.
int32_t SurroundPanLane_PointIndexAtTime(const EnvelopeList* list, int32_t lane, int64_t time) {
  const Envelope* envelope = LaneEnvelope(list, lane);
  return envelope ? Envelope_PointIndexAtTime(envelope, time) : 0;
}

// In lane 0 both envelopes get a point at the same time, which keeps their indexes paired. The
// result is 1 even when the lane has no envelope.
int32_t SurroundPanLane_AddPoint(EnvelopeList* list, int32_t lane, int64_t time) {
  if (Envelope* frontBack = FrontBackOf(list, lane)) Envelope_AddPointAt(list, frontBack, time, FALSE);
  if (Envelope* envelope = LaneEnvelope(list, lane)) Envelope_AddPointAt(list, envelope, time, FALSE);
  return 1;
}

// Both envelopes of lane 0 are sorted; with equal times on both sides they end in the same order.
void SurroundPanLane_SortPoints(EnvelopeList* list, int32_t lane) {
  if (Envelope* envelope = LaneEnvelope(list, lane)) Envelope_SortPoints(envelope);
  if (Envelope* frontBack = FrontBackOf(list, lane)) Envelope_SortPoints(frontBack);
}

// For lane 0 the pan point speaks for the pair. `fourth` always receives 0, and `extra` returns
// the 8 bytes that SurroundPanLane_SetPoint stored.
BOOL SurroundPanLane_GetPoint(const EnvelopeList* list, int32_t lane, int32_t index, int32_t* shape, int64_t* time,
                              BOOL* selected, int32_t* fourth, uint8_t extra[8]) {
  const Envelope* envelope = LaneEnvelope(list, lane);
  if (!envelope || index < 0 || index >= Envelope_PointCount(envelope)) return FALSE;
  const tQZENVELOPE_PT& point = Envelope_Points(envelope)[index];
  if (shape) *shape = EnvelopeCurve_ToShape(point.curve);
  if (time) *time = point.time;
  if (selected) *selected = (point.flags & 1u) ? TRUE : FALSE;
  if (fourth) *fourth = 0;
  if (extra) std::memcpy(extra, point.reserved, 8);
  return TRUE;
}

BOOL SurroundPanLane_SetPoint(EnvelopeList* list, int32_t lane, int32_t index, const int32_t* shape,
                              const int64_t* time, const BOOL* selected, int32_t /*ignored*/, const uint8_t* extra) {
  bool changed = ChangePoint(LaneEnvelope(list, lane), index, shape, time, selected, extra);
  // ChangePoint stands left of the `||` on purpose: the other way round, a successful pan change
  // would skip the front/back point and the pair would drift apart.
  if (Envelope* frontBack = FrontBackOf(list, lane))
    changed = ChangePoint(frontBack, index, shape, time, selected, extra) || changed;
  // The change is announced even when no point was altered; the return value tells whether one
  // was.
  Project_SetChanged(App_CurrentProject, QZCHANGE_ENVELOPES);
  return changed ? TRUE : FALSE;
}

// The same index goes from both envelopes, so the points after it stay paired.
void SurroundPanLane_DeletePoint(EnvelopeList* list, int32_t lane, int32_t index) {
  if (Envelope* envelope = LaneEnvelope(list, lane)) Envelope_DeletePoint(list, envelope, index);
  if (Envelope* frontBack = FrontBackOf(list, lane)) Envelope_DeletePoint(list, frontBack, index);
  Project_SetChanged(App_CurrentProject, QZCHANGE_ENVELOPES);
}

void SurroundPanLane_SetCurrentPoint(EnvelopeList* list, int32_t lane, int32_t index) {
  Envelope* envelope = LaneEnvelope(list, lane);
  if (!envelope) return;
  // The lane envelope's count limits both calls, so front/back points beyond it keep their bit.
  const int32_t count = Envelope_PointCount(envelope);
  SetCurrentBits(envelope, count, index);
  SetCurrentBits(FrontBackOf(list, lane), count, index);
}

// Gives -1 without an envelope and the point count when no point is current: 4 points without the
// bit return 4. Test the result against the count before using it as an index.
int32_t SurroundPanLane_GetCurrentPoint(const EnvelopeList* list, int32_t lane) {
  const Envelope* envelope = LaneEnvelope(list, lane);
  if (!envelope) return -1;
  const int32_t n = Envelope_PointCount(envelope);
  for (int32_t i = 0; i < n; ++i)
    if (Envelope_Points(envelope)[i].flags & 2u) return i;
  return n;
}

// Thins out the points inside the time selection, or all points of the envelope when the selection
// has no length.
void SurroundPanLane_ReduceInSelection(EnvelopeList* list, int32_t lane) {
  Envelope* envelope = LaneEnvelope(list, lane);
  if (!envelope) return;
  int64_t start = 0, length = 0;
  EnvelopeList_GetSelectionRange(list, &start, &length);
  const int32_t n = Envelope_PointCount(envelope);
  int32_t first = 0, count = n;
  if (length > 0) {
    const tQZENVELOPE_PT* points = Envelope_Points(envelope);
    first = -1;
    count = 0;
    for (int32_t i = 0; i < n; ++i) {
      int64_t t = points[i].time;
      // Scales the point's time from the list's length to its displayed length. Adding half of
      // `length` rounds to the nearest unit: with start 1000, displayLength 50, length 200 and t
      // 30, (1500 + 100) / 200 gives 8 and t becomes 1008. A zero or endless length would make the
      // ratio meaningless, so the time is then used as it is.
      if (list->displayLength && list->length && list->length != kEnvelopeEndless)
        t = start + (list->displayLength * t + list->length / 2) / list->length;
      if (t < start) continue;
      // Both ends are included: start 15 and length 15 take the points at 20 and 30 out of 10, 20,
      // 30, 40, giving first 1 and count 2. Leaving the loop here relies on points sorted by time.
      if (t > start + length) break;
      if (first < 0) first = i;
      ++count;
    }
    if (first < 0) return;
  }
  Envelope_ReducePoints(list, envelope, first, count, 0, 0);
}

// Adds the front/back, smoothness and center envelopes a list lacks, then lines up the point times
// of pan and front/back. A list without a pan envelope is left alone and counts as success.
HRESULT EnvelopeList_CreateSurroundPanEnvelopes(QZPROJECT* project, EnvelopeList* list, float frontBackStart) {
  Envelope* pan = list ? EnvelopeList_Find(list, kEnvPan) : nullptr;
  if (!pan) return 0;
  HRESULT hr = S_OK;
  if (!EnvelopeList_Find(list, kEnvSurroundFrontBack)) {
    hr = EnvelopeList_CreateTyped(project, list, QZTRACK_AUDIO, kEnvSurroundFrontBack, nullptr);
    // Only a newly created envelope gets the start value; one that already existed keeps its first
    // point.
    if (Envelope* created = EnvelopeList_Find(list, kEnvSurroundFrontBack)) Envelope_SetPointValue(created, 0, frontBackStart);
  }
  for (int32_t key : {kEnvSurroundSmoothness, kEnvSurroundCenter})
    if (!EnvelopeList_Find(list, key)) hr = EnvelopeList_CreateTyped(project, list, QZTRACK_AUDIO, key, nullptr);
  Envelope* frontBack = EnvelopeList_Find(list, kEnvSurroundFrontBack);
  if (!frontBack) return hr;
  // The loop reads pan and adds to front/back, so its own bounds stay put. Afterwards front/back
  // has a point at every pan time.
  for (int32_t i = 0; i < Envelope_PointCount(pan); ++i)
    Envelope_AddPointAt(list, frontBack, Envelope_Points(pan)[i].time, TRUE);
  // With pan at 0 and 10 and front/back at 0, 5 and 10, a surround master gives pan a point at 5,
  // while any other master mode removes the front/back point at 5. Either way the two end up with
  // matching times.
  if (PanMasterIsSurround(project)) {
    for (int32_t i = 0; i < Envelope_PointCount(frontBack); ++i)
      Envelope_AddPointAt(list, pan, Envelope_Points(frontBack)[i].time, FALSE);
  } else {
    // Runs backward so that a deletion does not shift the indexes still to come. Point 0 is never
    // removed.
    for (int32_t i = Envelope_PointCount(frontBack) - 1; i >= 1; --i)
      if (!Envelope_HasPointAtTime(pan, Envelope_Points(frontBack)[i].time)) Envelope_DeletePoint(list, frontBack, i);
  }
  return hr;
}

// Converts the audio tracks whose outputSelection is 0 and which have at least one pan or surround
// point, then the buses. The returned result is that of the bus step.
HRESULT Project_ConvertPanToSurround(QZPROJECT* project) {
  if (!project) return E_POINTER;
  for (int32_t i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (!track || track->type != QZTRACK_AUDIO || track->audio.outputSelection != 0) continue;
    if (!EnvelopeList_HasSurroundPanPoints(&track->envelopes)) continue;
    // `params[1]` becomes the first front/back value where that envelope has to be created.
    EnvelopeList_CreateSurroundPanEnvelopes(project, &track->envelopes, track->audio.params[1]);
  }
  return Project_ConvertBusPanToSurround(project);
}

const wchar_t* SurroundCommand_GetChannelName(int32_t command) {
  if (!SurroundCommand_IsChannelGroup(command)) return nullptr;
  // The string ids must run in the same order as the commands: the command one after front takes
  // IDS_SURROUND_FRONT + 1. The test above keeps the offset inside the group.
  return QzGetString(nullptr, static_cast<UINT>(IDS_SURROUND_FRONT + (command - kCommandSurroundFront)));
}

// Only the exact masks have names. Rear is 48, that is 16 + 32, so 16 alone gives null.
const wchar_t* SurroundChannelMask_GetName(uint32_t mask) {
  switch (mask) {
    case 3: return QzGetString(nullptr, IDS_SURROUND_FRONT);
    case 4: return QzGetString(nullptr, IDS_SURROUND_CENTER);
    case 8: return QzGetString(nullptr, IDS_SURROUND_LFE);
    case 48: return QzGetString(nullptr, IDS_SURROUND_REAR);
    default: return nullptr;
  }
}

// Relies on the group's command ids being consecutive, with front lowest and rear highest.
BOOL SurroundCommand_IsChannelGroup(int32_t command) {
  return command >= kCommandSurroundFront && command <= kCommandSurroundRear ? TRUE : FALSE;
}

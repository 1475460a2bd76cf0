/*
 * Carries one time edit (shift, insert, delete or ripple over a start and length) to the envelope
 * points and keyframes of tracks, buses and the video output. The four project-level entry points
 * first check that there is something to edit, then record undo, and only then change data through
 * two shared workers, one for envelope lists and one for keyframe rows. Envelope lists take times
 * relative to their own start, while keyframe rows take the project time as given. S_FALSE means
 * nothing was done, and failures are handed back to the caller, who must already have an undo step
 * open.
 */
#include "timeline/edit/clipboard/rangeenvelopes.h"

#include <algorithm>

#include "model/core/envelope.h"
#include "model/core/keyframerowset.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videopluginkeyframes.h"
#include "model/edit/buses.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/core/trackmotionkeyframes.h"
#include "model/services/trackmotion.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/busrows.h"
#include "timeline/edit/clipboard/clipplacement.h"
#include "timeline/envelopes/envelopesection.h"

namespace {

// The undo record of the project's video-bus envelopes.
constexpr int kUndoPartVideoBusEnvelopes = 30;
// VideoTrack_EditKeyframesInRange leaves a track alone unless its video.kind equals this value.
constexpr int kVideoTrackSettingsKind = 34;

// Whether a keyframe at `time` lies inside the edited range.
bool Inside(int64_t time, int64_t start, int64_t length) { return time >= start && time < start + length; }

// Every keyframe row set of a video track: its FX chain's plug-ins and each
// compositing block's motion and chain (the motion sets' with `motion`).
template <typename Visit>
void ForEachRowSet(QZTRACK* track, Visit visit, bool motion = true) {
  // A null chain and plug-ins without a row set are passed over, so visitors always get a valid
  // pointer.
  auto chain = [&](CVideoEffectChain* fx) {
    for (int i = 0; fx && i < fx->Count(); ++i)
      if (IKeyframeRowSet* rows = VideoPlugin_GetKeyframes(fx->GetAt(i))) visit(rows);
  };
  chain(track->video.fxChain);
  for (QZCOMPOSITINGBLOCK& block : track->video.blocks) {
    if (motion && block.motion)
      if (IKeyframeRowSet* rows = TrackMotion_GetKeyframes(block.motion)) visit(rows);
    chain(block.chain);
  }
}

// Whether the range edit reaches a keyframe of the rows.
bool Reaches(IKeyframeRowSet* rows, int64_t start, int64_t length, int mode) {
  // Only a delete is limited to the range itself. The other modes also move what lies later, so
  // any keyframe from the earlier edge on counts. For a shift with start 100 and length -30 that
  // edge is 70, because the stretch from 70 to 100 is removed.
  for (int row = 0; row < rows->RowCount(); ++row)
    for (int i = 0; i < rows->KeyframeCount(row); ++i) {
      KeyframeInfo info{};
      if (!rows->GetKeyframe(row, i, &info)) continue;
      if (mode == kRangeDelete ? Inside(info.time, start, length) : info.time >= std::min(start, start + length))
        return true;
    }
  return false;
}

// A track motion set follows a range edit by its own rules (pins, the moved
// mark, a row never left empty, the Track Motion window refreshed): the
// edit's kind and range for TrackMotion_ApplyTimelineEditData.
HRESULT EditMotion(void* motion, int64_t start, int64_t length, int mode, bool* changed) {
  IKeyframeRowSet* rows = TrackMotion_GetKeyframes(motion);
  // When no keyframe is reached, the motion set is not called at all, so its own side effects do
  // not run for an edit that would change nothing.
  if (!rows || length == 0 || !Reaches(rows, start, length, mode)) return S_FALSE;
  constexpr int kDelete = 0, kDeleteClose = 1, kOpen = 2;
  int kind = kOpen;
  switch (mode) {
    case kRangeInsert: kind = kOpen; break;
    case kRangeDelete: kind = kDelete; break;
    case kRangeRipple: kind = kDeleteClose; break;
    case kRangeShift:
      // A shift to the left becomes a closing delete of the stretch before the start: start 100
      // and length -30 turn into start 70 and length 30. A keyframe at 120 then ends at 90.
      if (length < 0) {
        kind = kDeleteClose;
        start += length;
        length = -length;
      }
      break;
    default: return E_INVALIDARG;
  }
  // Only a shift may come in with a negative length, and it has been made positive by now.
  if (length < 0) return S_FALSE;
  const HRESULT hr = TrackMotion_ApplyTimelineEditData(motion, start, length, kind, FALSE);
  // A motion set that does not implement the edit gets the plain row edit instead. The mode is
  // rebuilt from the kind because start and length may have been turned round above: passing the
  // original shift with the now positive length would open a gap instead of closing one.
  if (hr == E_NOTIMPL) {
    const int genericMode = kind == kOpen ? kRangeInsert : (kind == kDelete ? kRangeDelete : kRangeRipple);
    const HRESULT generic = KeyframeRows_EditRange(rows, start, length, genericMode);
    if (generic == S_OK) *changed = true;
    return FAILED(generic) ? generic : S_OK;
  }
  if (hr == S_OK) *changed = true;
  return FAILED(hr) ? hr : S_OK;
}

bool HasKeyframes(IKeyframeRowSet* rows) {
  for (int row = 0; row < rows->RowCount(); ++row)
    if (rows->KeyframeCount(row) > 0) return true;
  return false;
}

// Adds to the caller's flag and never clears it, so the caller must start it at false. S_OK only
// says that no plug-in failed; whether a keyframe changed is told by the flag alone.
HRESULT EditChain(CVideoEffectChain* chain, int64_t start, int64_t length, int mode, bool* changed) {
  for (int i = 0; chain && i < chain->Count(); ++i)
    if (IKeyframeRowSet* rows = VideoPlugin_GetKeyframes(chain->GetAt(i))) {
      const HRESULT hr = KeyframeRows_EditRange(rows, start, length, mode);
      if (FAILED(hr)) return hr;
      if (hr == S_OK) *changed = true;
    }
  return S_OK;
}

bool ChainHasKeyframes(CVideoEffectChain* chain) {
  for (int i = 0; chain && i < chain->Count(); ++i)
    if (IKeyframeRowSet* rows = VideoPlugin_GetKeyframes(chain->GetAt(i)))
      if (HasKeyframes(rows)) return true;
  return false;
}

}  // namespace

// The start is in the list's own time, so callers subtract the list's start first. Delete and
// ripple return S_OK even if no point lay in the range, so S_OK here means that the edit ran.
HRESULT EnvelopeOwner_ShiftOrDeleteRange(EnvelopeList* list, int64_t start, int64_t length, int mode) {
  if (!list) return E_POINTER;
  if (EnvelopeList_Count(list) <= 0 || length == 0 || (length < 0 && mode != kRangeShift)) return S_FALSE;
  switch (mode) {
    case kRangeShift: return EnvelopeList_ShiftPoints(list, start, length, -1, FALSE);
    case kRangeInsert: return EnvelopeList_ShiftPoints(list, start, length, -1, FALSE);
    case kRangeDelete: EnvelopeList_DeletePointsInRange(list, start, length, -1); return S_OK;
    case kRangeRipple: {
      // Deleting must come before shifting. With start 100 and length 50, a point at 180 moves to
      // 130; shifted first, it would land inside the range and be deleted with it.
      EnvelopeList_DeletePointsInRange(list, start, length, -1);
      const HRESULT hr = EnvelopeList_ShiftPoints(list, start + length, -length, -1, FALSE);
      return FAILED(hr) ? hr : S_OK;
    }
    default: return E_INVALIDARG;
  }
}

// Edits each row on its own and returns S_OK only if at least one keyframe was moved or deleted.
// The range is half open: a keyframe at the start belongs to it, one at start + length does not.
HRESULT KeyframeRows_EditRange(IKeyframeRowSet* rows, int64_t start, int64_t length, int mode) {
  if (!rows) return E_POINTER;
  if (mode == kRangeShift) {
    // A signed move of everything from `start` on: as inserting, or as
    // rippling the stretch just before `start` away.
    if (length >= 0) return KeyframeRows_EditRange(rows, start, length, kRangeInsert);
    // Start 100 and length -30 ripple the range from 70 to 100: a keyframe at 85 is deleted and
    // one at 100 lands on 70.
    return KeyframeRows_EditRange(rows, start + length, -length, kRangeRipple);
  }
  if (length <= 0) return S_FALSE;
  // Unknown modes are refused before the loop, whose second branch deletes for every mode other
  // than insert.
  if (mode != kRangeInsert && mode != kRangeDelete && mode != kRangeRipple) return E_INVALIDARG;
  bool changed = false;
  for (int row = 0; row < rows->RowCount(); ++row) {
    // From the last keyframe back: deleting one leaves the earlier indexes,
    // and every moved keyframe keeps its place in the order.
    for (int index = rows->KeyframeCount(row) - 1; index >= 0; --index) {
      KeyframeInfo info{};
      if (!rows->GetKeyframe(row, index, &info)) continue;
      HRESULT hr = S_FALSE;
      if (mode == kRangeInsert) {
        if (info.time < start) continue;
        info.time += length;
        hr = rows->SetKeyframe(row, index, info);
      } else if (Inside(info.time, start, length)) {
        hr = rows->DeleteKeyframe(row, index);
      } else if (mode == kRangeRipple && info.time >= start + length) {
        info.time -= length;
        hr = rows->SetKeyframe(row, index, info);
      } else {
        continue;
      }
      // The first failure ends the edit with the keyframes handled so far already changed, which
      // is why callers record undo beforehand.
      if (FAILED(hr)) return hr;
      changed = true;
    }
  }
  return changed ? S_OK : S_FALSE;
}

HRESULT Track_EditEnvelopesInRange(QZPROJECT* project, QZTRACK* track, int64_t start, int64_t length, int mode) {
  if (!project || !track) return E_POINTER;
  if (EnvelopeList_Count(&track->envelopes) <= 0 || length == 0) return S_FALSE;
  // The record has to be taken before the points change, so that it holds the old state.
  UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
  const HRESULT hr =
      EnvelopeOwner_ShiftOrDeleteRange(&track->envelopes, start - track->envelopes.start, length, mode);
  if (hr == S_OK) {
    EnvelopeList_Invalidate(&track->envelopes);
    Project_SetChanged(project, QZCHANGE_ENVELOPES);
  }
  return hr;
}

HRESULT VideoTrack_EditKeyframesInRange(QZPROJECT* project, QZTRACK* track, int64_t start, int64_t length,
                                        int mode) {
  if (!project || !track) return E_POINTER;
  if (track->type != QZTRACK_VIDEO || track->video.kind != kVideoTrackSettingsKind || length == 0) return S_FALSE;
  bool any = false;
  // This scan includes the motion sets, so a track whose only keyframes are motion ones is still
  // edited, and one with none at all gets no undo record.
  ForEachRowSet(track, [&](IKeyframeRowSet* rows) { any = any || HasKeyframes(rows); });
  if (!any) return S_FALSE;
  UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
  HRESULT hr = S_OK;
  bool changed = false;
  ForEachRowSet(
      track,
      [&](IKeyframeRowSet* rows) {
        // The visitor cannot stop the walk, so after a failure the remaining sets are skipped here
        // and the first error is kept.
        if (FAILED(hr)) return;
        const HRESULT edited = KeyframeRows_EditRange(rows, start, length, mode);
        if (FAILED(edited)) hr = edited;
        else if (edited == S_OK) changed = true;
      },
      false);
  for (QZCOMPOSITINGBLOCK& block : track->video.blocks)
    if (SUCCEEDED(hr) && block.motion) hr = EditMotion(block.motion, start, length, mode, &changed);
  if (FAILED(hr)) return hr;
  return changed ? S_OK : S_FALSE;
}

HRESULT VideoOutput_EditKeyframesInRange(QZPROJECT* project, int64_t start, int64_t length, int mode) {
  if (!project) return E_POINTER;
  // A null chain counts as having no keyframes, so a project without output effects ends here.
  if (!ChainHasKeyframes(project->videoOutputFx) || length == 0) return S_FALSE;
  UndoRecordProjectPart(project, kUndoKindVideoOutputFx, FALSE);
  bool changed = false;
  const HRESULT hr = EditChain(project->videoOutputFx, start, length, mode, &changed);
  if (FAILED(hr)) return hr;
  return changed ? S_OK : S_FALSE;
}

// Covers the bus rows the view shows, then the project's own envelopes if the video bus row is
// shown. Without a view no bus row is visited.
HRESULT BusEnvelopes_EditRange(QZPROJECT* project, void* view, int64_t start, int64_t length, int mode) {
  if (!project) return E_POINTER;
  HRESULT result = S_FALSE;
  const int rows = view ? BusRows_GetCount(view, TRUE) : 0;
  for (int row = 0; row < rows; ++row) {
    STrackViewBusContext* context = BusRows_GetContext(view, row, TRUE);
    // Rows without a context, a channel or envelopes are skipped before any undo record is made
    // for them.
    if (!context || !context->channel || EnvelopeList_Count(&context->envelopes) <= 0) continue;
    const MixerChannel* bus = context->channel;
    UndoRecordMixerBus(project, bus->GetKind(), bus->GetIndex(), kUndoMixerSendEnvelopes);
    const HRESULT hr =
        EnvelopeOwner_ShiftOrDeleteRange(&context->envelopes, start - context->envelopes.start, length, mode);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) {
      EnvelopeList_Invalidate(&context->envelopes);
      result = S_OK;
    }
  }
  if (TrackView_ShowsVideoBusRow(view) && EnvelopeList_Count(&project->envelopes) > 0) {
    UndoRecordProjectPart(project, kUndoPartVideoBusEnvelopes, FALSE);
    const HRESULT hr =
        EnvelopeOwner_ShiftOrDeleteRange(&project->envelopes, start - project->envelopes.start, length, mode);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) result = S_OK;
  }
  // The project is marked once, after all lists are done, and only if one of them reported S_OK.
  if (result == S_OK) Project_SetChanged(project, QZCHANGE_ENVELOPES);
  return result;
}

/*
 * Gives the keyframes of audio tracks, buses, MIDI tracks and the project's video output effects
 * one interface of rows and point indices, so that lane code need not know where the points are
 * stored. The base class works on surround pan points in an envelope list that the track or bus
 * host supplies; the MIDI host swaps in envelopes chosen by key, and the video host forwards to
 * project functions. Rows and indices are positions, not identities, so they must be looked up
 * again after an insertion, deletion or sort. Callers bracket an edit with UndoBegin, UndoRecord
 * and UndoEnd, which pick the record that fits the concrete host.
 */
#include "timeline/edit/keyframes/keyframehosts.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/pan.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/channelviews.h"
#include "model/video/videooutputfx.h"
#include "model/services/fxwindows.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/surroundpanneropen.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"

// Range selection in a track's lanes goes through this pointer; while it is null,
// TrackKeyframeHost::SelectInRange does nothing.
void (*KeyframeHost_SelectTrackKeyframes)(TrackViewContext* strip, QZTRACK* track) = nullptr;

namespace {

// The position in this table is the curve index and the value is the curve code kept in the
// points. Both conversions below read it, so its order has to agree with the index constants.
constexpr int32_t kCurveOfIndex[kKeyframeCurveCount] = {kCurveLinear, kCurveHold, kCurveSlow,
                                                        kCurveFast,   kCurveSmooth, kCurveSharp};
constexpr UINT kRowNames[kSurroundKeyframeRows] = {18110, 18111, 18112};
// Height the track keeps for itself when the lanes take their share; GetRowAreaHeight shrinks the
// lanes rather than go below it.
constexpr int kTrackOwnContent = 24;
// The edit tool in which the bus and video hosts let a time range change the keyframe selection.
constexpr int kEnvelopeToolIndex = 1;
constexpr int32_t kPanModeLfeOnly = 8;
constexpr uint32_t kChangeLaneKeyframes = QZCHANGE_ENVELOPES;
// Undo record kind of a track's envelopes and of a bus's.
constexpr int kUndoTrackEnvelopes = kUndoKindEnvelopes;
constexpr int kUndoBusEnvelopes = kUndoMixerSendEnvelopes;

// In any master bus mode but 2 and 3 the base GetRowCount reports no rows; the stored points are
// not touched by that.
bool SurroundMode(const QZPROJECT* project) {
  const int32_t mode = Project_GetMasterBusMode(project);
  return mode == 2 || mode == 3;
}

// A point of the envelope's edited list, to write in place.
tQZENVELOPE_PT* MutablePoint(Envelope* envelope, int index) {
  // The null result covers a missing envelope, a missing list and an index out of range, so
  // callers test the pointer instead of the index. It points into the list itself: use it under
  // the project lock and before points are added or removed.
  if (!envelope || !envelope->editPoints || index < 0 || index >= envelope->editPoints->count) return nullptr;
  return QzList_Item<tQZENVELOPE_PT>(envelope->editPoints, index);
}

// Index of the last point at or before `time` (0 when none is).
int PointIndexAtTime(const Envelope* envelope, int64_t time) {
  const tQZENVELOPE_PT* points = Envelope_Points(envelope);
  const int count = Envelope_PointCount(envelope);
  int index = 0;
  // Stops at the first later point, so the points must be in time order. With points at 0, 100 and
  // 200, time 150 gives 1. A time before the first point also gives 0, so callers that care
  // compare the times themselves.
  for (int i = 0; i < count && points[i].time <= time; ++i) index = i;
  return index;
}

// A bus keeps its lane state, envelopes and keyframe host in this context. It is searched for in
// the current project, and the null result for a missing bus passes through the callers as "no
// rows" or "collapsed".
STrackViewBusContext* ContextOf(MixerChannel* bus) {
  if (!bus) return nullptr;
  ChannelComponentFindArgs find{App_CurrentProject, bus, kContextBusTrack, FALSE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
}

}  // namespace

// An index outside the table falls back to linear instead of reading past the end.
int32_t KeyframeCurve_FromIndex(int index) {
  return index >= 0 && index < kKeyframeCurveCount ? kCurveOfIndex[index] : kCurveLinear;
}

int KeyframeCurve_ToIndex(int32_t curve) {
  for (int i = 0; i < kKeyframeCurveCount; ++i)
    if (kCurveOfIndex[i] == curve) return i;
  // A curve code that is not in the table counts as linear.
  return kKeyframeCurveLinear;
}

// ---- the surround rows every host but the MIDI one shows ----

EnvelopeList* KeyframeHost::LockedList(int mode) {
  // The lock is taken even when the list turns out to be null, so each call needs an Unlock with
  // the same mode whatever it returns.
  Project_Lock(GetProject(), mode);
  return GetEnvelopeList();
}

void KeyframeHost::Unlock(int mode) { Project_Unlock(GetProject(), mode); }

// All or nothing: the rows appear only with a surround master, existing surround pan points and a
// host that can keyframe them; otherwise the count is 0.
int KeyframeHost::GetRowCount() {
  if (!SurroundMode(GetProject())) return 0;
  const EnvelopeList* list = GetEnvelopeList();
  if (!list || !EnvelopeList_HasSurroundPanPoints(list)) return 0;
  return CanKeyframeSurround() ? kSurroundKeyframeRows : 0;
}

int KeyframeHost::GetRowAreaHeight(int trackHeight) {
  // Bit 0x2 of the preference turns the lanes on; without it they take no height.
  if (!(g_appPrefs.audioKeyframeDisplay & 0x2)) return 0;
  const int rows = GetRowCount();
  if (rows <= 0) return 0;
  const bool expanded = IsExpanded() != FALSE;
  int d = UIFont_GetRowHeight(expanded ? 1 : 0);
  // Expanded lanes need one row height each and one pixel more, so three rows of 16 take 49.
  // Collapsed, all rows share the single smaller height fetched above.
  if (expanded) d = rows * d + 1;
  // With lanes of 49, a track of 100 leaves 51 and gets them in full. A track of 60 would keep
  // only 11, so the lanes shrink to 60 - 24 = 36, and a track of 20 gets 0.
  if (trackHeight - d >= kTrackOwnContent) return d;
  return std::max(trackHeight - kTrackOwnContent, 0);
}

int KeyframeHost::GetPointCount(int row) {
  if (row < 0 || row >= kSurroundKeyframeRows) return 0;
  const EnvelopeList* list = GetEnvelopeList();
  return list ? SurroundPanLane_GetPointCount(list, row) : 0;
}

// Without a list the answer is 0, the same as for the first point, so a caller has to check that
// the point exists.
int KeyframeHost::FindPointAtTime(int row, int64_t time) {
  EnvelopeList* list = LockedList(QZLOCK_READ);
  const int index = list ? SurroundPanLane_PointIndexAtTime(list, row, time) : 0;
  Unlock(QZLOCK_READ);
  return index;
}

BOOL KeyframeHost::GetPoint(int row, int index, int* curve, int64_t* time, BOOL* selected, BOOL* outline,
                            int64_t* anchor) {
  // The values are collected in locals under the lock and handed out only after the point was
  // found, so on FALSE the caller's variables keep their contents. Each output pointer may be
  // null.
  EnvelopeList* list = LockedList(QZLOCK_READ);
  int32_t shape = 0;
  int64_t t = 0;
  BOOL s = FALSE;
  uint8_t extra[8] = {};
  const BOOL found = list && SurroundPanLane_GetPoint(list, row, index, &shape, &t, &s, nullptr, extra);
  Unlock(QZLOCK_READ);
  if (!found) return FALSE;
  if (curve) *curve = shape;
  if (time) *time = t;
  if (selected) *selected = s;
  if (outline) *outline = FALSE;
  // The anchor travels as eight raw bytes beside the point; SetPoint packs it the same way.
  if (anchor) std::memcpy(anchor, extra, sizeof *anchor);
  return TRUE;
}

// A null argument is passed on as null for its field, which is how SelectInRange changes the
// selection alone. Sorting is a separate step: after moving times, call SortRow and look the
// indices up again.
BOOL KeyframeHost::SetPoint(int row, int index, const int* curve, const int64_t* time, const BOOL* selected,
                            const int64_t* anchor) {
  EnvelopeList* list = LockedList(QZLOCK_MODIFY);
  BOOL written = FALSE;
  if (list) {
    const int32_t shape = curve ? *curve : 0;
    uint8_t extra[8] = {};
    if (anchor) std::memcpy(extra, anchor, sizeof *anchor);
    written = SurroundPanLane_SetPoint(list, row, index, curve ? &shape : nullptr, time, selected, 0,
                                       anchor ? extra : nullptr);
  }
  Unlock(QZLOCK_MODIFY);
  // Sent after the lock is released, and also when no point was written.
  Project_SetChanged(App_CurrentProject, kChangeLaneKeyframes);
  return written;
}

// Returns the new point's index, or -1 when the row is empty, the time lies before the first
// point, or a point already sits at that time.
int KeyframeHost::AddPoint(int row, int64_t time) {
  EnvelopeList* list = LockedList(QZLOCK_MODIFY);
  int index = -1;
  const int count = list ? SurroundPanLane_GetPointCount(list, row) : 0;
  if (count > 0) {
    int64_t first = 0;
    SurroundPanLane_GetPoint(list, row, 0, nullptr, &first, nullptr, nullptr, nullptr);
    const int at = SurroundPanLane_PointIndexAtTime(list, row, time);
    int64_t there = 0;
    const bool taken = SurroundPanLane_GetPoint(list, row, at, nullptr, &there, nullptr, nullptr, nullptr) &&
                       there == time;
    if (time >= first && !taken) {
      SurroundPanLane_AddPoint(list, row, time);
      // Looked up again because the new point lands between others. With points at 0 and 100,
      // adding 50 finds point 0 before it, inserts, and returns 1; adding 100 finds the time taken
      // and returns -1.
      index = SurroundPanLane_PointIndexAtTime(list, row, time);
    }
  }
  Unlock(QZLOCK_MODIFY);
  return index;
}

void KeyframeHost::DeletePoint(int row, int index) {
  // The first point stays, since AddPoint accepts nothing in a row that has no points.
  if (index <= 0) return;
  EnvelopeList* list = LockedList(QZLOCK_MODIFY);
  if (list && index < SurroundPanLane_GetPointCount(list, row)) SurroundPanLane_DeletePoint(list, row, index);
  Unlock(QZLOCK_MODIFY);
}

void KeyframeHost::SortRow(int row) {
  EnvelopeList* list = LockedList(QZLOCK_MODIFY);
  if (list) SurroundPanLane_SortPoints(list, row);
  Unlock(QZLOCK_MODIFY);
}

void KeyframeHost::SetFocusPoint(int row, int index) {
  EnvelopeList* list = LockedList(QZLOCK_MODIFY);
  if (list) SurroundPanLane_SetCurrentPoint(list, row, index);
  Unlock(QZLOCK_MODIFY);
}

int KeyframeHost::GetFocusPoint(int row) {
  EnvelopeList* list = LockedList(QZLOCK_READ);
  // -1 stands for a missing list.
  const int index = list ? SurroundPanLane_GetCurrentPoint(list, row) : -1;
  Unlock(QZLOCK_READ);
  return index;
}

void KeyframeHost::ReducePoints(int row) {
  // The position row is never thinned: its two envelopes keep their points together.
  if (row <= 0 || row >= kSurroundKeyframeRows) return;
  EnvelopeList* list = GetEnvelopeList();
  // Fewer than two points leave nothing to thin.
  if (list && SurroundPanLane_GetPointCount(list, row) >= 2) SurroundPanLane_ReduceInSelection(list, row);
}

void KeyframeHost::GetRowName(int row, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return;
  text[0] = 0;
  // lstrcpynW cuts a long name to the capacity and still terminates it.
  if (row >= 0 && row < kSurroundKeyframeRows) lstrcpynW(text, QzGetString(nullptr, kRowNames[row]), capacity);
}

// The leading :: reaches the global function; without it the name would find this one-argument
// member.
HRESULT KeyframeHost::UndoBegin(int operation) { return ::UndoBegin(GetProject(), operation, nullptr); }

void KeyframeHost::UndoRecord() {
  QZPROJECT* project = GetProject();
  // The record depends on the concrete host: a bus is recorded by channel kind and index, a track
  // by its pointer. The MIDI host derives from the track host and so takes the track branch.
  if (auto* bus = dynamic_cast<BusKeyframeHost*>(this)) {
    if (MixerChannel* channel = bus->Bus())
      UndoRecordMixerBus(project, channel->GetKind(), channel->GetIndex(), kUndoBusEnvelopes);
    return;
  }
  if (auto* track = dynamic_cast<TrackKeyframeHost*>(this))
    UndoRecordTrack(project, track->Track(), kUndoTrackEnvelopes, 0);
}

HRESULT KeyframeHost::UndoEnd(BOOL cancel) {
  QZPROJECT* project = GetProject();
  // A cancelled step does not mark the project as modified.
  if (!cancel) UndoMarkModified(project);
  return ::UndoEnd(project, cancel);
}

// ---- audio tracks ----

TrackKeyframeHost::TrackKeyframeHost(QZTRACK* track) : KeyframeHost(track) {}

// The range is ignored here; the hook receives only the view and the track.
void TrackKeyframeHost::SelectInRange(TrackViewContext* strip, int64_t, int64_t) {
  if (KeyframeHost_SelectTrackKeyframes) KeyframeHost_SelectTrackKeyframes(strip, Track());
}

// A minimized track reads as collapsed while its expanded flag stays set, so the lanes come back
// expanded once it is restored.
BOOL TrackKeyframeHost::IsExpanded() {
  const QZTRACK* track = Track();
  return track && (track->flags & kTrackFlagKeyframesExpanded) && !(track->flags & kTrackFlagMinimized);
}

void TrackKeyframeHost::SetExpanded(BOOL expanded) {
  QZTRACK* track = Track();
  if (!track) return;
  track->flags = expanded ? track->flags | kTrackFlagKeyframesExpanded : track->flags & ~kTrackFlagKeyframesExpanded;
  // Expanding must also lift the minimized state, or IsExpanded would go on answering FALSE.
  // Collapsing leaves that state alone.
  if (expanded) track->flags &= ~kTrackFlagMinimized;
  Project_SetChanged(track->project, QZCHANGE_TRACK_FLAGS);
}

HRESULT TrackKeyframeHost::OpenSurroundPanner(HWND parent, RECT rect) {
  QZTRACK* track = Track();
  if (!track) return E_POINTER;
  // The rectangle arrives in screen coordinates and is converted, as two corner points, to the
  // parent's client area. It is passed by value, so the caller's copy is unchanged; without a
  // parent it stays in screen coordinates.
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return TimelinePanner_OpenTrack(track, parent, &rect, TrackControl_ShowsAutomation(track));
}

// The list is part of the track, so the pointer is valid only as long as the track is.
EnvelopeList* TrackKeyframeHost::GetEnvelopeList() { return Track() ? &Track()->envelopes : nullptr; }

QZPROJECT* TrackKeyframeHost::GetProject() { return Track() ? Track()->project : nullptr; }

// A MIDI track fails the type test, but its host counts rows from its own keys and never asks
// here.
BOOL TrackKeyframeHost::CanKeyframeSurround() {
  const QZTRACK* track = Track();
  return track && track->type == QZTRACK_AUDIO && track->audio.outputSelection == 0 && !Track_IsSurroundPanned(track)
             ? TRUE
             : FALSE;
}

// The row set is a second view of the same points: its calls go back to this host, so both see
// each other's changes at once.
IKeyframeRowSet* TrackKeyframeHost::Rows() { return &rows_; }

int TrackKeyframeHost::RowSet::RowCount() const { return host_->GetRowCount(); }
int TrackKeyframeHost::RowSet::KeyframeCount(int row) const { return host_->GetPointCount(row); }

bool TrackKeyframeHost::RowSet::GetKeyframe(int row, int index, KeyframeInfo* info) const {
  int curve = 0;
  int64_t time = 0, anchor = 0;
  BOOL selected = FALSE;
  if (!info || !host_->GetPoint(row, index, &curve, &time, &selected, nullptr, &anchor)) return false;
  info->time = time;
  info->interpolation = curve;
  info->shiftOrigin = anchor;
  info->flags = selected ? QZKEYFRAME_F_SELECTED : 0;
  return true;
}

// Writes time, curve, selection and anchor together. To change one of them, fill the info with
// GetKeyframe first. S_FALSE passes SUCCEEDED, so a failed write shows only when compared with
// S_OK.
HRESULT TrackKeyframeHost::RowSet::SetKeyframe(int row, int index, const KeyframeInfo& info) {
  const int curve = info.interpolation;
  const BOOL selected = (info.flags & QZKEYFRAME_F_SELECTED) ? TRUE : FALSE;
  return host_->SetPoint(row, index, &curve, &info.time, &selected, &info.shiftOrigin) ? S_OK : S_FALSE;
}

HRESULT TrackKeyframeHost::RowSet::InsertKeyframe(int row, int64_t time, int* index) {
  const int at = host_->AddPoint(row, time);
  // On failure the caller's index becomes -1.
  if (index) *index = at;
  return at >= 0 ? S_OK : S_FALSE;
}

HRESULT TrackKeyframeHost::RowSet::DeleteKeyframe(int row, int index) {
  // DeletePoint reports nothing back, so its limits are tested here first to return the right
  // result.
  if (index <= 0 || index >= host_->GetPointCount(row)) return S_FALSE;
  host_->DeletePoint(row, index);
  return S_OK;
}

HRESULT TrackKeyframeHost::RowSet::SwapKeyframes(int row, int a, int b) {
  // The rows keep their points in time order: a swap is a sort.
  (void)a;
  (void)b;
  host_->SortRow(row);
  return S_OK;
}

// ---- buses ----

void BusKeyframeHost::SelectInRange(TrackViewContext* strip, int64_t start, int64_t length) {
  if (!strip || TrackView_GetEditTool(strip) != kEnvelopeToolIndex) return;
  QZPROJECT* project = strip->project;
  // One lock spans all rows, so the selection changes as a whole. GetPoint and SetPoint lock again
  // inside it, which requires the lock to nest.
  Project_Lock(project, QZLOCK_MODIFY);
  if (EnvelopeList* list = GetEnvelopeList()) {
    const int rows = GetRowCount();
    for (int row = 0; row < rows; ++row) {
      for (int i = GetPointCount(row) - 1; i >= 0; --i) {
        int64_t time = 0;
        BOOL selected = FALSE;
        if (!GetPoint(row, i, nullptr, &time, &selected, nullptr, nullptr)) continue;
        // The range is half open: start 100 with length 50 takes 100 and 149 but not 150. A
        // negative start or a zero length puts every point outside and so clears the selection.
        const BOOL inside = start >= 0 && time >= start && time < start + length ? TRUE : FALSE;
        // Writes only on a difference, because each SetPoint also reports a project change.
        if (inside != selected) SetPoint(row, i, nullptr, nullptr, &inside, nullptr);
      }
    }
    (void)list;
  }
  Project_Unlock(project, QZLOCK_MODIFY);
  TrackView_Invalidate(strip, 0);
}

// A bus without a context counts as collapsed, and a minimized one does too even while its rows
// are set to expanded.
BOOL BusKeyframeHost::IsExpanded() {
  const STrackViewBusContext* context = ContextOf(Bus());
  return context && context->keyframeRowsExpanded && !context->minimized ? TRUE : FALSE;
}

void BusKeyframeHost::SetExpanded(BOOL expanded) {
  if (STrackViewBusContext* context = ContextOf(Bus())) context->SetKeyframeRowsExpanded(expanded);
}

HRESULT BusKeyframeHost::OpenSurroundPanner(HWND parent, RECT rect) {
  MixerChannel* bus = Bus();
  if (!bus) return E_POINTER;
  STrackViewBusContext* context = ContextOf(bus);
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return TimelinePanner_OpenBus(bus, parent, &rect, context && context->showAutomationControls ? TRUE : FALSE);
}

// Looked up on every call instead of being kept, so a missing context simply gives null, which the
// base methods take as no points.
EnvelopeList* BusKeyframeHost::GetEnvelopeList() {
  STrackViewBusContext* context = ContextOf(Bus());
  return context ? &context->envelopes : nullptr;
}

// The same project in which ContextOf searches for the bus.
QZPROJECT* BusKeyframeHost::GetProject() { return App_CurrentProject; }

BOOL BusKeyframeHost::CanKeyframeSurround() {
  MixerChannel* bus = Bus();
  // A bus in the kPanModeLfeOnly mode gets no rows even when it feeds the surround master.
  return bus && Project_BusFeedsSurroundMaster(GetProject(), bus) && bus->GetPan().mode != kPanModeLfeOnly ? TRUE
                                                                                                           : FALSE;
}

// ---- MIDI tracks ----

BOOL MIDIEnvelopeKey_HasKeyframeRow(int32_t key) {
  // The low four bits are the MIDI channel and are masked off: 0xC3 becomes 0xC0 and qualifies,
  // 0xB3 becomes 0xB0 and does not.
  const int32_t kind = key & 0xF0;
  return kind == 0x10 || kind == 0x20 || kind == 0xC0 || kind == 0xF0 ? TRUE : FALSE;
}

MIDITrackKeyframeHost::MIDITrackKeyframeHost(QZTRACK* track) : TrackKeyframeHost(track) {
  // -1 marks an empty slot, so a new host shows no rows until ToggleKey adds a key.
  std::fill(std::begin(keys_), std::end(keys_), -1);
}

Envelope* MIDITrackKeyframeHost::EnvelopeOfRow(int row) {
  const int32_t key = KeyOfRow(row);
  EnvelopeList* list = GetEnvelopeList();
  return key >= 0 && list ? EnvelopeList_Find(list, key) : nullptr;
}

// A row outside the slots gives -1, the same as an empty slot, so callers have one case to handle.
int32_t MIDITrackKeyframeHost::KeyOfRow(int row) const {
  return row >= 0 && row < kMidiKeyframeRowSlots ? keys_[row] : -1;
}

int MIDITrackKeyframeHost::RowOfKey(int32_t key) const {
  int row = 0;
  for (int32_t k : keys_) {
    if (k == key) return row;
    // Empty slots are skipped in the count, which gives the row the key has once GetRowCount
    // closes the gaps: with 0xC0, -1, 0xC2 the key 0xC2 is row 1.
    if (k >= 0) ++row;
  }
  return -1;
}

void MIDITrackKeyframeHost::ToggleKey(int32_t key) {
  int32_t* present = std::find(std::begin(keys_), std::end(keys_), key);
  if (present != std::end(keys_)) {
    *present = -1;
  } else {
    int32_t* empty = std::find(std::begin(keys_), std::end(keys_), -1);
    // When no slot is free the key is dropped and the rows stay as they are.
    if (empty != std::end(keys_)) *empty = key;
  }
  // Keys in order of their MIDI channel, the empty slots last.
  std::stable_sort(std::begin(keys_), std::end(keys_), [](int32_t a, int32_t b) {
    // Two empty slots compare as equal, as a strict ordering demands. Keys on one channel keep
    // their previous order because the sort is stable: 0xC2, 0x11, -1 becomes 0x11, 0xC2, -1.
    if (a < 0 || b < 0) return a >= 0 && b < 0;
    return (a & 0xF) < (b & 0xF);
  });
}

// Counting also changes the table, so row numbers obtained earlier may name another envelope
// afterwards. Ask for the count first and use rows against that result.
int MIDITrackKeyframeHost::GetRowCount() {
  EnvelopeList* list = GetEnvelopeList();
  // A key whose envelope went leaves its slot; the rows after it close up.
  for (int32_t& key : keys_)
    if (key >= 0 && (!list || !EnvelopeList_Find(list, key))) key = -1;
  // KeyOfRow indexes the slots directly, so the used ones must be at the front; the stable
  // partition keeps their channel order.
  std::stable_partition(std::begin(keys_), std::end(keys_), [](int32_t key) { return key >= 0; });
  return static_cast<int>(std::count_if(std::begin(keys_), std::end(keys_), [](int32_t key) { return key >= 0; }));
}

int MIDITrackKeyframeHost::GetPointCount(int row) { return Envelope_PointCount(EnvelopeOfRow(row)); }

int MIDITrackKeyframeHost::FindPointAtTime(int row, int64_t time) {
  Project_Lock(GetProject(), QZLOCK_READ);
  const Envelope* envelope = EnvelopeOfRow(row);
  const int index = envelope ? PointIndexAtTime(envelope, time) : 0;
  Project_Unlock(GetProject(), QZLOCK_READ);
  return index;
}

BOOL MIDITrackKeyframeHost::GetPoint(int row, int index, int* curve, int64_t* time, BOOL* selected, BOOL* outline,
                                     int64_t* anchor) {
  Project_Lock(GetProject(), QZLOCK_READ);
  const tQZENVELOPE_PT* point = MutablePoint(EnvelopeOfRow(row), index);
  if (point) {
    // MIDI values step from point to point, so the lanes always see the hold curve here.
    if (curve) *curve = kKeyframeCurveHold;
    if (time) *time = point->time;
    if (selected) *selected = (point->flags & kLanePointSelected) ? TRUE : FALSE;
    if (outline) *outline = FALSE;
    // The anchor uses the first eight reserved bytes; the program data that AddPoint copies begins
    // at byte 8, so the two do not overlap.
    if (anchor) std::memcpy(anchor, point->reserved, sizeof *anchor);
  }
  Project_Unlock(GetProject(), QZLOCK_READ);
  return point ? TRUE : FALSE;
}

BOOL MIDITrackKeyframeHost::SetPoint(int row, int index, const int* curve, const int64_t* time, const BOOL* selected,
                                     const int64_t* anchor) {
  Project_Lock(GetProject(), QZLOCK_MODIFY);
  tQZENVELOPE_PT* point = MutablePoint(EnvelopeOfRow(row), index);
  if (point) {
    // Whatever curve is asked for, hold is stored.
    if (curve) point->curve = kCurveHold;
    // A time dragged to -20 is stored as 0.
    if (time) point->time = std::max<int64_t>(*time, 0);
    if (anchor) std::memcpy(point->reserved, anchor, sizeof *anchor);
    if (selected) point->flags = *selected ? point->flags | kLanePointSelected : point->flags & ~kLanePointSelected;
  }
  Project_Unlock(GetProject(), QZLOCK_MODIFY);
  return point ? TRUE : FALSE;
}

int MIDITrackKeyframeHost::AddPoint(int row, int64_t time) {
  // For an empty row the key is -1, whose masked value is 0xF0, so the test below turns it away as
  // well.
  const int32_t kind = KeyOfRow(row) & 0xF0;
  // Program changes start with the data of the point before them; other kinds
  // take no point from the lanes.
  if (kind != 0xC0) return -1;
  Project_Lock(GetProject(), QZLOCK_MODIFY);
  Envelope* envelope = EnvelopeOfRow(row);
  int index = -1;
  // As with the surround rows, a row without points and a time before the first point are refused,
  // leaving the index at -1.
  if (envelope && Envelope_PointCount(envelope) > 0 && time >= Envelope_Points(envelope)[0].time) {
    const int before = PointIndexAtTime(envelope, time);
    if (Envelope_Points(envelope)[before].time != time) {
      uint8_t data[4] = {};
      // Copied out before the insertion, since pointers into the point list may not outlive it.
      // With points at 0 and 100, a new one at 50 takes the data of the point at 0.
      std::memcpy(data, Envelope_Points(envelope)[before].reserved + 8, sizeof data);
      index = Envelope_AddPointAt(GetEnvelopeList(), envelope, time, FALSE);
      if (tQZENVELOPE_PT* made = MutablePoint(envelope, index)) std::memcpy(made->reserved + 8, data, sizeof data);
    }
  }
  Project_Unlock(GetProject(), QZLOCK_MODIFY);
  return index;
}

void MIDITrackKeyframeHost::DeletePoint(int row, int index) {
  // The first point stays, because AddPoint takes its time as the lower limit and finds the data
  // to copy from there on.
  if (index <= 0) return;
  Project_Lock(GetProject(), QZLOCK_MODIFY);
  if (Envelope* envelope = EnvelopeOfRow(row); envelope && index < Envelope_PointCount(envelope))
    Envelope_DeletePoint(GetEnvelopeList(), envelope, index);
  Project_Unlock(GetProject(), QZLOCK_MODIFY);
}

void MIDITrackKeyframeHost::SortRow(int row) {
  Project_Lock(GetProject(), QZLOCK_MODIFY);
  if (Envelope* envelope = EnvelopeOfRow(row)) Envelope_SortPoints(envelope);
  Project_Unlock(GetProject(), QZLOCK_MODIFY);
}

void MIDITrackKeyframeHost::SetFocusPoint(int row, int index) {
  Project_Lock(GetProject(), QZLOCK_MODIFY);
  Envelope* envelope = EnvelopeOfRow(row);
  // Visits all points so that at most one keeps the focus flag; an index that matches none, such
  // as -1, clears it everywhere.
  for (int i = 0; i < Envelope_PointCount(envelope); ++i)
    if (tQZENVELOPE_PT* point = MutablePoint(envelope, i))
      point->flags = i == index ? point->flags | kLanePointFocus : point->flags & ~kLanePointFocus;
  Project_Unlock(GetProject(), QZLOCK_MODIFY);
}

int MIDITrackKeyframeHost::GetFocusPoint(int row) {
  Project_Lock(GetProject(), QZLOCK_READ);
  const Envelope* envelope = EnvelopeOfRow(row);
  int found = -1;
  if (envelope) {
    const int n = Envelope_PointCount(envelope);
    // The point count means that no point has the focus, while -1 means there is no envelope. A
    // caller must check for both before using the result as an index.
    found = n;
    for (int i = 0; i < n; ++i)
      if (Envelope_Points(envelope)[i].flags & kLanePointFocus) {
        found = i;
        break;
      }
  }
  Project_Unlock(GetProject(), QZLOCK_READ);
  return found;
}

void MIDITrackKeyframeHost::GetRowName(int row, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return;
  text[0] = 0;
  if (const Envelope* envelope = EnvelopeOfRow(row)) lstrcpynW(text, envelope->paramLabel, capacity);
}

// ---- lookups ----

KeyframeHost* KeyframeHost_OfTrack(QZTRACK* track) {
  if (!track || (track->type != QZTRACK_AUDIO && track->type != QZTRACK_MIDI)) return nullptr;
  // The host is made on first use and kept on the track, so later calls return the same object
  // with its chosen keys. If memory runs out the result is null and the next call tries again.
  if (!track->keyframeHost)
    track->keyframeHost = track->type == QZTRACK_MIDI ? new (std::nothrow) MIDITrackKeyframeHost(track)
                                                      : new (std::nothrow) TrackKeyframeHost(track);
  return track->keyframeHost;
}

// Nothing is created here: the bus context holds the host, and without a context there is none.
BusKeyframeHost* KeyframeHost_OfBus(MixerChannel* bus) {
  STrackViewBusContext* context = ContextOf(bus);
  return context ? context->keyframeHost : nullptr;
}

// ---- the video output FX rows ----

namespace {
constexpr int kUndoOpVideoFxMove = 1133;
constexpr int kUndoOpVideoFxAddDelete = 1134;
// Height the video row keeps for its controls before the lanes get any.
constexpr int kVideoControlsHeight = 41;
constexpr int kUndoPartOutputFx = kUndoKindVideoOutputFx;
// The refresh bits of a changed keyframe of the video output FX.
constexpr uint32_t kRefreshOutputFxKeyframes = kRefreshKeyframesChanged;
constexpr int kPlugInNameChars = 260;
}  // namespace

void VideoOutputFxHost::SelectInRange(TrackViewContext* strip, int64_t start, int64_t length) {
  if (!strip || TrackView_GetEditTool(strip) != kEnvelopeToolIndex) return;
  for (int row = 0; row < GetRowCount(); ++row)
    for (int i = 0; i < GetPointCount(row); ++i) {
      int64_t time = 0;
      BOOL selected = FALSE;
      if (!GetPoint(row, i, nullptr, &time, &selected, nullptr, nullptr)) continue;
      // The same half-open range as for buses; a negative start deselects everything.
      const BOOL inside = start >= 0 && time >= start && time < start + length ? TRUE : FALSE;
      if (inside != selected) SetPoint(row, i, nullptr, nullptr, &inside, nullptr);
    }
  TrackView_Invalidate(strip, 0);
}

BOOL VideoOutputFxHost::IsExpanded() { return Project_AreOutputFXRowsShown(GetProject()); }

void VideoOutputFxHost::SetExpanded(BOOL expanded) { Project_SetOutputFXRowsExpanded(GetProject(), expanded); }

// A double click on a keyframe opens the video FX window on its plug-in (the
// row the press acts on) at the cursor.
HRESULT VideoOutputFxHost::OpenSurroundPanner(HWND, RECT) {
  QZPROJECT* project = GetProject();
  // Depends on the acting row having been set by the press; without a valid one nothing opens and
  // S_FALSE comes back.
  if (!project || actingRow_ < 0 || actingRow_ >= GetRowCount()) return S_FALSE;
  const VideoFxTarget target{kVideoFxOutputChain, project, actingRow_};
  // Without a current timeline the window opens at time 0.
  const int64_t time = MainTimeline_Current && MainTimeline_Current->ctx ? MainTimeline_Current->ctx->cursor : 0;
  return VideoFxWindow_OpenTarget(&target, time);
}

int VideoOutputFxHost::GetRowCount() { return Project_GetOutputFXRowCount(GetProject(), TRUE); }

int VideoOutputFxHost::GetPointCount(int row) { return Project_GetOutputFXKeyframeCount(GetProject(), row); }

int VideoOutputFxHost::FindPointAtTime(int row, int64_t time) {
  int found = 0;
  for (int i = 0; i < GetPointCount(row); ++i) {
    int64_t t = 0;
    // Does not stop at a later point: the highest index at or before the time wins, and 0 is left
    // when there is none.
    if (GetPoint(row, i, nullptr, &t, nullptr, nullptr, nullptr) && t <= time) found = i;
  }
  return found;
}

BOOL VideoOutputFxHost::GetPoint(int row, int index, int* curve, int64_t* time, BOOL* selected, BOOL* outline,
                                 int64_t* anchor) {
  int32_t value = 0;
  if (!Project_GetOutputFXKeyframe(GetProject(), row, index, &value, time, selected, nullptr, anchor)) return FALSE;
  if (curve) *curve = value;
  if (outline) *outline = FALSE;
  return TRUE;
}

BOOL VideoOutputFxHost::SetPoint(int row, int index, const int* curve, const int64_t* time, const BOOL* selected,
                                 const int64_t* anchor) {
  const int32_t value = curve ? *curve : 0;
  return Project_SetOutputFXKeyframe(GetProject(), row, index, curve ? &value : nullptr, time, selected, nullptr,
                                     anchor, nullptr);
}

int VideoOutputFxHost::AddPoint(int row, int64_t time) {
  if (!Project_InsertOutputFXKeyframe(GetProject(), row, time)) return -1;
  // The insertion reports only success, so the new index is found by its time.
  return FindPointAtTime(row, time);
}

void VideoOutputFxHost::DeletePoint(int row, int index) {
  // A plug-in keeps at least one keyframe.
  if (GetPointCount(row) > 1) Project_DeleteOutputFXKeyframe(GetProject(), row, index);
}

void VideoOutputFxHost::SortRow(int row) {
  // The sort receives the focused index by address, so the focus can follow its keyframe to a new
  // position. For a row without the focus, -1 is passed and the stored index is left alone.
  int tracked = row == focusRow_ ? focusIndex_ : -1;
  Project_SortOutputFXKeyframes(GetProject(), row, &tracked);
  if (row == focusRow_) focusIndex_ = tracked;
}

// There is one focus for the whole host, so setting it in one row takes it from any other.
void VideoOutputFxHost::SetFocusPoint(int row, int index) {
  focusRow_ = row;
  focusIndex_ = index;
}

// A row without the focus answers with its point count, the same "none" value the MIDI host uses.
int VideoOutputFxHost::GetFocusPoint(int row) { return row == focusRow_ ? focusIndex_ : GetPointCount(row); }

void VideoOutputFxHost::GetRowName(int row, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return;
  text[0] = 0;
  Project_GetOutputFXRowLabel(GetProject(), row, text, capacity, nullptr);
}

HRESULT VideoOutputFxHost::UndoBegin(int operation) {
  // Inserting and deleting share one undo operation; every other lane operation counts as a move.
  const int op = operation == kUndoOpInsertLaneKeyframe || operation == kUndoOpDeleteLaneKeyframe
                     ? kUndoOpVideoFxAddDelete
                     : kUndoOpVideoFxMove;
  // The step is named after the plug-in whose keyframes change.
  wchar_t name[kPlugInNameChars] = {};
  if (actingRow_ >= 0 && actingRow_ < GetRowCount()) GetRowName(actingRow_, name, kPlugInNameChars);
  // An empty name is passed as null, so a step without a valid acting row has no plug-in name.
  return ::UndoBegin(GetProject(), op, name[0] ? name : nullptr);
}

void VideoOutputFxHost::UndoRecord() { UndoRecordProjectPart(GetProject(), kUndoPartOutputFx, FALSE); }

HRESULT VideoOutputFxHost::UndoEnd(BOOL cancel) {
  QZPROJECT* project = GetProject();
  if (!cancel) UndoMarkModified(project);
  const HRESULT hr = ::UndoEnd(project, cancel);
  // The prerendered video is invalidated and the refresh requested after the step is closed,
  // whether it was kept or cancelled.
  PrerenderedVideo_Invalidate(project, nullptr, 0);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshOutputFxKeyframes);
  return hr;
}

int VideoOutputFxHost::AreaHeight(int rowHeight) {
  const int rows = GetRowCount();
  if (rows <= 0) return 0;
  const bool expanded = IsExpanded() != FALSE;
  const int h = expanded ? rows * UIFont_GetRowHeight(1) + 1 : UIFont_GetRowHeight(0);
  // Two expanded rows of 16 need 33. A row height of 100 leaves 67 and grants them, 60 would leave
  // 27 and so gives 60 - 41 = 19, and 30 gives 0.
  if (rowHeight - h < kVideoControlsHeight) return std::max(rowHeight - kVideoControlsHeight, 0);
  return h;
}

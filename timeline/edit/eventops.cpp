#include "timeline/edit/eventops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/base/qzservice.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/projectlength.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventsettings.h"
#include "model/edit/mediaops.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecords.h"
#include "timeline/edit/eventselection.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/multicamswitch.h"
#include "timeline/headers/tracklistfocus.h"
#include "model/core/projectaccessors.h"
#include "kernel/ui/qzerrorbox.h"
#include "timeline/edit/stabilize.h"
#include "timeline/edit/syncripple.h"
#include "timeline/edit/openers/takechooser.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/controls/colorpicker.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr uint32_t kChangeEventSwitches = 0x10000;
constexpr uint32_t kChangeEventColour = 0x20000;
constexpr uint32_t kEventOpsChangeEvents = 0x2;
constexpr int64_t kSubclipTolerance = 10;
constexpr uint32_t kSyncEnabled = QZEVENT_F2_SYNC_COMPUTED;
constexpr uint32_t kSyncExcluded = 0x8;
constexpr int kPitchCents[] = {1, -1, 100, -100, 400, -400, 1200, -1200, 0};

bool Locked(const QZEVENT* e) { return ((e->flags | e->flags2) & QZEVENT_F_LOCKED) != 0; }
bool Online(const QZEVENT* e) {
  return e->activeTake && e->activeTake->media && !(e->activeTake->media->flags & QZMEDIA_F_OFFLINE);
}

std::vector<QZEVENT*> Selection(const TrackViewContext* ctx) {
  std::vector<QZEVENT*> events;
  for (int i = 0, n = TrackView_GetSelectedEventCount(ctx); i < n; ++i) events.push_back(TrackView_SelectedEventAt(ctx, i));
  return events;
}

void Repaint(TrackViewContext* ctx, uint32_t bits) {
  Project_SetChanged(ctx->project, bits);
  MainTimeline_InvalidateEvents(ctx);
}

// One undo step: marked modified when the work succeeded and changed something.
class Step {
 public:
  Step(QZPROJECT* project, int op) : project_(project), opened_(SUCCEEDED(UndoBegin(project, op, nullptr))) {}
  ~Step() { Close(); }
  bool Opened() const { return opened_; }
  void Modified() { modified_ = true; }
  HRESULT Close(HRESULT hr = S_OK) {
    if (!opened_) return hr;
    opened_ = false;
    if (SUCCEEDED(hr) && modified_) UndoMarkModified(project_);
    UndoEnd(project_, FAILED(hr));
    return hr;
  }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

 private:
  QZPROJECT* project_;
  bool opened_;
  bool modified_ = false;
};

HRESULT ActivateTake(QZPROJECT* project, QZEVENT* event, int index) {
  HRESULT hr = UndoRecordEvent(project, event, kUndoKindEvent, 0);
  if (SUCCEEDED(hr)) hr = Event_SetActiveTake(project, event, index);
  if (SUCCEEDED(hr) && event->track) event->track->flags |= QZTRACK_F_DIRTY;
  return hr;
}

int IndexIn(const tQZLIST* list, const void* item) {
  return list ? QzList_FindSpecificItemRange(const_cast<tQZLIST*>(list), 0, -1, item) : -1;
}

// Whether the newest undo step is a pitch shift of exactly these events.
bool JoinsLastPitchStep(QZPROJECT* project, const std::vector<QZEVENT*>& events) {
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return false;
  UndoObjectEntry* objects = nullptr;
  int32_t count = 0;
  const HRESULT hr = UndoBuffer_ReadLastStepObjectsOfTag(store, kUndoOpPitchShift, kTagTrackEvent, &objects, &count);
  bool joins = hr == S_OK && count == static_cast<int32_t>(events.size());
  for (size_t i = 0; joins && i < events.size(); ++i) {
    const int track = IndexIn(project->tracks, events[i]->track);
    const int index = IndexIn(events[i]->track->events, events[i]);
    joins = UndoObjectList_MarkFound(objects, count, track, index) != FALSE;
  }
  if (joins) joins = !UndoObjectList_HasUnmarked(objects, count);
  delete[] objects;
  return joins;
}

// Live preview of the colour picker: the event shows the colour while the dialog runs.
struct ColourPreview {
  TrackViewContext* ctx;
  QZPROJECT* project;
  QZEVENT* event;
  int kind;
};
void ToSlot(const tQZDIBPIXEL& pixel, float colour[4]) {
  colour[0] = pixel.red;
  colour[1] = pixel.green;
  colour[2] = pixel.blue;
  colour[3] = pixel.alpha;
}
void EventColorPreview(void* context, tQZDIBPIXEL pixel) {
  auto* preview = static_cast<ColourPreview*>(context);
  float colour[4];
  ToSlot(pixel, colour);
  Event_SetVideoColour(preview->project, preview->event, preview->kind, colour);
  MainTimeline_InvalidateEvents(preview->ctx);
}

HRESULT DeleteActiveTake(TrackViewContext* ctx, QZEVENT* event) {
  if (!event->activeTake || !event->takes) return S_FALSE;
  Step step(ctx->project, kUndoOpDeleteActiveTake);
  HRESULT hr = UndoRecordEvent(ctx->project, event, kUndoKindEvent, 0);
  if (SUCCEEDED(hr)) hr = Event_DeleteTake(ctx->project, event, event->activeTake);
  if (SUCCEEDED(hr) && Event_GetTakeCount(event) > 0 && !event->activeTake)
    hr = Event_SetActiveTake(ctx->project, event, 0);
  if (SUCCEEDED(hr)) step.Modified();
  return step.Close(hr);
}

HRESULT ChooseFromTakeMenu(TrackViewContext* ctx, QZEVENT* event, UINT id) {
  const int count = Event_GetTakeCount(event);
  const int index = static_cast<int>(id - kCmdTakeMenuFirst) + std::max(0, count - kTakeMenuItems);
  if (count < 2 || index >= count) return S_FALSE;
  Step step(ctx->project, kUndoOpChooseTake);
  HRESULT hr = ActivateTake(ctx->project, event, index);
  if (SUCCEEDED(hr)) hr = TrackView_MatchTakesOfSelection(ctx, event, index);
  if (SUCCEEDED(hr)) step.Modified();
  return step.Close(hr);
}

QZMEDIA* EventOpsTakeMedia(const QZEVENT* event, int index) {
  const QZTAKE* take = Event_GetTake(event, index);
  return take ? take->media : nullptr;
}

// Without an installed box no text is accepted, so nothing is renamed.
class QuietEditor final : public ITimelineInPlaceEditor {
 public:
  int Edit(HWND, const RECT*, wchar_t*, int) override { return 0; }
};
QzService<ITimelineInPlaceEditor, QuietEditor> g_inPlaceEditor;

// The event's rectangle in the strip; false when its row is not shown.
bool EventRect(const TrackViewContext* ctx, const QZEVENT* event, RECT* rect) {
  for (int row = 0; row < TrackView_TrackCount(ctx); ++row) {
    if (TrackView_TrackAt(ctx, row) != event->track) continue;
    TrackRowLayout layout{};
    if (!TrackView_LayoutTrackRow(ctx, row, &layout)) return false;
    *rect = {TrackView_TimeToX(ctx, event->start), layout.eventArea.top,
             TrackView_TimeToX(ctx, event->start + event->length), layout.eventArea.bottom};
    return true;
  }
  return false;
}

// Runs the edit box on the text; `atTop` places it at the event's top (take
// names), else above the event's bottom (event names).
bool RunEditBox(TrackViewContext* ctx, const QZEVENT* event, bool atTop, wchar_t* text) {
  RECT e{};
  if (!ctx->window || !EventRect(ctx, event, &e)) return false;
  HDC dc = GetDC(ctx->window);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(ctx->window, dc);
  RECT box{};
  if (atTop) {
    box = {e.left + 4, e.top + 3, e.left + 4 + 30 * metrics.tmAveCharWidth, e.top + 3 + metrics.tmHeight + 3};
  } else {
    box.left = e.left + 2;
    box.right = box.left + 30 * metrics.tmAveCharWidth;
    box.bottom = e.bottom - 2;
    box.top = box.bottom - (metrics.tmHeight + 5);
  }
  const int limit = ctx->panes[kPaneEventArea]->rect.right - 4;
  if (box.right > limit) OffsetRect(&box, limit - box.right, 0);
  return g_inPlaceEditor->Edit(ctx->window, &box, text, kRenameMaxChars) == 1;
}

bool SameName(const wchar_t* a, const wchar_t* b) { return lstrcmpW(a ? a : L"", b ? b : L"") == 0; }

}  // namespace

void TrackView_InstallInPlaceEditor(ITimelineInPlaceEditor* editor) { g_inPlaceEditor.Install(editor); }

HRESULT TrackView_RenameEvent(TrackViewContext* ctx, QZEVENT* event) {
  if (!event) return S_FALSE;
  wchar_t text[kRenameMaxChars] = {};
  lstrcpynW(text, event->name ? event->name : L"", kRenameMaxChars);
  if (!RunEditBox(ctx, event, false, text) || SameName(event->name, text)) return S_FALSE;
  Step step(ctx->project, kUndoOpRename);
  HRESULT hr = UndoRecordEvent(ctx->project, event, kUndoKindEvent, 0);
  if (SUCCEEDED(hr)) hr = Event_SetName(ctx->project, event->track, event, text);
  if (SUCCEEDED(hr)) step.Modified();
  Repaint(ctx, kEventOpsChangeEvents);
  return step.Close(hr);
}

HRESULT TrackView_RenameActiveTake(TrackViewContext* ctx, QZEVENT* event) {
  if (!event || !event->activeTake) return S_FALSE;
  wchar_t text[kRenameMaxChars] = {};
  lstrcpynW(text, event->activeTake->name ? event->activeTake->name : L"", kRenameMaxChars);
  if (!RunEditBox(ctx, event, true, text) || SameName(event->activeTake->name, text)) return S_FALSE;
  Step step(ctx->project, kUndoOpRename);
  HRESULT hr = UndoRecordEvent(ctx->project, event, kUndoKindEvent, 0);
  if (SUCCEEDED(hr)) hr = Take_SetName(event->activeTake, text);
  if (SUCCEEDED(hr)) step.Modified();
  Repaint(ctx, kEventOpsChangeEvents);
  return step.Close(hr);
}

int64_t Event_ActiveTakeStreamLength(const QZEVENT* event) {
  const MediaStream* stream = event ? Take_GetStream(event->activeTake) : nullptr;
  return stream ? stream->length : 0;
}

HRESULT TrackView_MatchTakesOfSelection(TrackViewContext* ctx, QZEVENT* event, int takeIndex) {
  QZMEDIA* media = EventOpsTakeMedia(event, takeIndex);
  if (!media || TrackView_GetSelectedEventCount(ctx) < 2) return S_FALSE;
  HRESULT hr = S_OK;
  for (QZEVENT* other : Selection(ctx)) {
    if (other == event || FAILED(hr)) continue;
    int found = EventOpsTakeMedia(other, takeIndex) == media ? takeIndex : -1;
    for (int i = 0; found < 0 && i < Event_GetTakeCount(other); ++i)
      if (EventOpsTakeMedia(other, i) == media) found = i;
    if (found >= 0 && found != Event_GetActiveTakeIndex(other)) hr = ActivateTake(ctx->project, other, found);
  }
  return hr;
}

HRESULT TrackView_CycleActiveTake(TrackViewContext* ctx, BOOL forward) {
  const std::vector<QZEVENT*> events = Selection(ctx);
  if (events.empty()) return S_FALSE;
  Step step(ctx->project, kUndoOpChooseTake);
  HRESULT hr = S_OK;
  for (auto it = events.rbegin(); it != events.rend() && SUCCEEDED(hr); ++it) {
    QZEVENT* e = *it;
    const int count = Event_GetTakeCount(e);
    if (count < 2) continue;
    const int active = Event_GetActiveTakeIndex(e);
    const int next = forward ? (active + 1) % count : (active <= 0 ? count - 1 : active - 1);
    step.Modified();
    hr = ActivateTake(ctx->project, e, next);
  }
  Repaint(ctx, kEventOpsChangeEvents);
  return step.Close(hr);
}

HRESULT TrackView_ChooseActiveTakeDialog(TrackViewContext* ctx, QZEVENT* event) {
  if (!event) return S_FALSE;
  std::vector<int> chosen;
  if (!TakeChooser_Run(ctx->window, ctx->menuPoint, event, FALSE, &chosen) || chosen.empty()) return S_FALSE;
  Step step(ctx->project, kUndoOpChooseTake);
  const int take = chosen[0] - 1;  // entry 0 is "(None)"
  HRESULT hr = ActivateTake(ctx->project, event, take);
  if (SUCCEEDED(hr) && take >= 0) hr = TrackView_MatchTakesOfSelection(ctx, event, take);
  if (SUCCEEDED(hr)) step.Modified();
  Repaint(ctx, kEventOpsChangeEvents);
  return step.Close(hr);
}

HRESULT TrackView_DeleteTakesDialog(TrackViewContext* ctx, QZEVENT* event) {
  if (!event || Event_GetTakeCount(event) == 0) return S_FALSE;
  std::vector<int> chosen;
  if (!TakeChooser_Run(ctx->window, ctx->menuPoint, event, TRUE, &chosen) || chosen.empty()) return S_FALSE;
  std::sort(chosen.begin(), chosen.end());
  Step step(ctx->project, kUndoOpDeleteTakes);
  HRESULT hr = UndoRecordEvent(ctx->project, event, kUndoKindEvent, 0);
  if (event->takes) {
    for (auto it = chosen.rbegin(); it != chosen.rend() && SUCCEEDED(hr); ++it) {
      QZTAKE* take = Event_GetTake(event, *it);
      if (take) hr = Event_DeleteTake(ctx->project, event, take);
    }
    if (SUCCEEDED(hr) && Event_GetTakeCount(event) > 0) hr = Event_SetActiveTake(ctx->project, event, 0);
  } else if (SUCCEEDED(hr) && event->activeTake) {
    hr = Event_DeleteTake(ctx->project, event, event->activeTake);
  }
  if (SUCCEEDED(hr)) step.Modified();
  Repaint(ctx, kEventOpsChangeEvents);
  return step.Close(hr);
}

int TrackView_PickEventColor(TrackViewContext* ctx, QZEVENT* event, int kind) {
  QZPROJECT* project = ctx->project;
  float before[4];
  if (!event || !Event_GetVideoColour(event, kind, before)) return 1;
  Step step(project, kUndoOpEventColour);
  UndoRecordTrack(project, event->track, kUndoKindEventList, 0);
  tQZDIBPIXEL pixel{before[2], before[1], before[0], before[3]};
  ColourPreview preview{ctx, project, event, kind};
  const int result = ColorPicker_DoModal(ctx->window, &pixel, &preview, EventColorPreview, 0, 0);
  float after[4];
  if (result == 0) ToSlot(pixel, after);
  else std::memcpy(after, before, sizeof(after));  // the preview is taken back
  Event_SetVideoColour(project, event, kind, after);
  const bool changed = result == 0 && std::memcmp(before, after, sizeof(after)) != 0;
  if (changed) step.Modified();
  // An unchanged colour rolls the step back, which also restores what the preview touched.
  step.Close(changed ? S_OK : E_ABORT);
  Repaint(ctx, kChangeEventColour);
  return result;
}

int TrackView_ShiftEventPitch(TrackViewContext* ctx, int cents) {
  QZPROJECT* project = ctx->project;
  std::vector<QZEVENT*> audio;
  for (QZEVENT* e : Selection(ctx)) {
    if (e->type != QZTRACK_AUDIO) continue;
    if (e->audio.stretch & QZSTRETCH_F_PITCH_TIED) return 0;
    if (cents != 0) {
      double lowest = 0, highest = 0;
      Event_GetPitchRange(e, &lowest, &highest);
      const double pitch = e->audio.pitch + cents / 100.0;
      if (pitch < lowest || pitch > highest) return 0;
    }
    audio.push_back(e);
  }
  if (audio.empty()) return 0;
  // A shift of the same events as the newest pitch step joins it: no new step, nothing recorded.
  const bool joins = JoinsLastPitchStep(project, audio);
  std::optional<Step> step;
  if (!joins) step.emplace(project, kUndoOpPitchShift);
  HRESULT hr = S_OK;
  for (QZEVENT* e : audio) {
    if (!joins) hr = UndoRecordEvent(project, e, kUndoKindEvent, 0);
    if (FAILED(hr)) break;
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = Event_SetPitchShift(e, cents == 0 ? 0.0 : e->audio.pitch + cents / 100.0);
    if (FAILED(hr)) break;
    e->track->flags |= QZTRACK_F_DIRTY;
  }
  if (step) {
    step->Modified();
    step->Close(hr);
  }
  Repaint(ctx, kChangeEventSwitches);
  return 1;
}

HRESULT TrackView_ReverseSelectedEvents(TrackViewContext* ctx) {
  QZPROJECT* project = ctx->project;
  const std::vector<QZEVENT*> events = Selection(ctx);
  if (events.empty()) return S_FALSE;
  Step step(project, kUndoOpReverse);
  HRESULT hr = S_OK;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (QZEVENT* e : events) {
      if (Locked(e) || !Online(e)) continue;
      hr = UndoRecordEvent(project, e, kUndoKindEvent, 0);
      if (SUCCEEDED(hr)) hr = Event_Reverse(project, e);
      if (FAILED(hr)) break;
      if (e->track) e->track->flags |= QZTRACK_F_DIRTY;
      step.Modified();
    }
  }
  Repaint(ctx, kEventOpsChangeEvents);
  return step.Close(hr);
}

bool Event_CanSyncWithGroup(const QZEVENT* event, const TrackViewContext* ctx, int targetType) {
  if (!event || Locked(event)) return false;
  if (!(event->flags2 & kSyncEnabled) || (event->flags2 & kSyncExcluded) || event->syncOffset == 0) return false;
  if (!Online(event)) return false;
  if (event->type == targetType) return true;
  for (const QZEVENT* other : Selection(ctx)) {
    if (other == event) continue;
    if (event->syncPartner && other->identity == event->syncPartner) return false;
    if (other->type != event->type && other->activeTake && other->activeTake->media == event->activeTake->media &&
        other->syncPartner == event->identity)
      return false;
  }
  return true;
}

HRESULT TrackView_SyncGroupedEvents(TrackViewContext* ctx, const QZEVENT* target, UINT command) {
  QZPROJECT* project = ctx->project;
  if (!target) return S_FALSE;
  const int targetType = target->type;
  std::vector<QZEVENT*> accepted;
  for (QZEVENT* e : Selection(ctx))
    if (Event_CanSyncWithGroup(e, ctx, targetType)) accepted.push_back(e);
  if (accepted.empty()) return S_FALSE;
  Step step(project, kUndoOpSyncGroup);
  HRESULT hr = S_OK;
  if (command == kCmdSyncByMoving && g_appPrefs.autoPostEditRipple) {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = SyncMove_FollowingEnvelopes(project, accepted);
    step.Modified();
  } else {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (QZEVENT* e : accepted) {
      if (command == kCmdSyncByMoving && e->start - e->syncOffset < 0) continue;
      hr = UndoRecordEvent(project, e, kUndoKindEvent, 0);
      if (FAILED(hr)) break;
      if (command == kCmdSyncByMoving) {
        hr = Event_Move(project, e, e->start - e->syncOffset, nullptr, FALSE);
      } else {
        int64_t offset = e->activeTake->offset + e->syncOffset;
        int64_t length = e->activeTake->length;
        hr = Event_SetTakeRange(e, e->activeTake, &offset, &length);
      }
      if (FAILED(hr)) break;
      e->track->flags |= QZTRACK_F_DIRTY;
      step.Modified();
    }
  }
  Repaint(ctx, kEventOpsChangeEvents);
  return step.Close(hr);
}

HRESULT Subclip_FindOrCreateSingle(QZPROJECT* project, QZMEDIA* media, int64_t start, int64_t length,
                                   QZMEDIA** out) {
  if (out) *out = nullptr;
  if (!project || !media || !out) return E_POINTER;
  if (length <= 0) return S_FALSE;
  QZMEDIA* found = nullptr;
  if (project->mediaList.FindByRange(media->path, start, length, kSubclipTolerance, 0, nullptr, &found,
                                     MEDIALIST_RANGE_ANY) == S_OK &&
      found) {
    *out = found;
    return S_OK;
  }
  const int64_t range[2] = {start, length};
  const int32_t values[3] = {0, 0, 0};
  return Project_AddSubclip(project, media->path, range, values, nullptr, out, TRUE, nullptr);
}

HRESULT TrackView_CreateSubclips(TrackViewContext* ctx, BOOL stereo) {
  QZPROJECT* project = ctx->project;
  if (stereo) return S_FALSE;  // needs a project format with two views, which projects here do not have
  const std::vector<QZEVENT*> events = Selection(ctx);
  if (events.empty()) return S_FALSE;
  Step step(project, kUndoOpSubclip);
  HRESULT hr = S_OK;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (QZEVENT* e : events) {
      if (Locked(e) || !Online(e)) continue;
      QZTAKE* take = e->activeTake;
      const double rate = Event_GetEffectiveRate(e);
      const int64_t start = static_cast<int64_t>(std::llround(take->offset * rate));
      const int64_t length = static_cast<int64_t>(std::llround(e->length * rate));
      QZMEDIA* subclip = nullptr;
      hr = Subclip_FindOrCreateSingle(project, take->media, start, length, &subclip);
      if (FAILED(hr)) break;
      if (!subclip) continue;
      hr = UndoRecordEvent(project, e, kUndoKindEvent, 0);
      if (SUCCEEDED(hr)) hr = Event_AddTake(project, e, subclip, take, TRUE, TRUE);
      if (FAILED(hr)) break;
      int64_t offset = 0, span = e->length;
      Event_SetTakeRange(e, e->activeTake, &offset, &span);
      wchar_t name[MAX_PATH];
      subclip->GetDisplayName(name, MAX_PATH);
      Take_SetName(e->activeTake, name);
      e->track->flags |= QZTRACK_F_DIRTY;
      step.Modified();
    }
  }
  Repaint(ctx, kEventOpsChangeEvents);
  return step.Close(FAILED(hr) ? hr : S_OK);
}

int Event_TakeStreamCount(const QZEVENT* event) {
  const QZMEDIA* media = event && event->activeTake ? event->activeTake->media : nullptr;
  int count = 0;
  for (int i = 0; media && i < media->streamCount; ++i)
    if (media->streams[i].type == event->type) ++count;
  return count;
}

HRESULT TrackView_ChooseStream(TrackViewContext* ctx, int index) {
  std::vector<QZEVENT*> changed;
  for (QZEVENT* e : Selection(ctx))
    if (e->activeTake && index < Event_TakeStreamCount(e) && e->activeTake->streamIndex != index) changed.push_back(e);
  if (changed.empty()) return S_FALSE;
  Step step(ctx->project, kUndoOpEventStream);
  HRESULT hr = S_OK;
  for (QZEVENT* e : changed) {
    hr = UndoRecordEvent(ctx->project, e, kUndoKindEvent, 0);
    if (FAILED(hr)) break;
    ProjectLockGuard lock(ctx->project, QZLOCK_MODIFY);
    QZTAKE* take = e->activeTake;
    take->streamIndex = index;
    if (const MediaStream* stream = Take_GetStream(take); stream && e->type == QZTRACK_AUDIO && stream->channels > 2) {
      if (take->channelCount == 0) take->channelCount = 2;
      if (take->firstChannel > stream->channels - take->channelCount)
        take->firstChannel = static_cast<uint16_t>(stream->channels - take->channelCount);
    }
    Revision_Bump(e->revision);
    Track_MarkEventsChanged(e->track);
    e->track->flags |= QZTRACK_F_DIRTY;
    step.Modified();
  }
  Repaint(ctx, kChangeEventSwitches);
  return step.Close(hr);
}

HRESULT TrackView_InsertTrack(TrackViewContext* ctx, int type, int index) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || (type != QZTRACK_AUDIO && type != QZTRACK_VIDEO)) return E_INVALIDARG;
  if (Project_CountTracksOfType(project, type) >= Project_GetTrackLimit(project, type)) return S_FALSE;
  if (type == QZTRACK_VIDEO && index < 0 && Project_GetInsertVideoTracksAtTop(project)) index = 0;
  Step step(project, kUndoOpInsertTrack);
  QZTRACK* track = nullptr;
  HRESULT hr = Project_AddTrack(&track, project, type, index, nullptr, FALSE);
  if (SUCCEEDED(hr)) {
    UndoRecordTrack(project, track, kUndoKindTrackAdded, 0);
    step.Modified();
    const int at = IndexIn(project->tracks, track);
    TrackList_SelectRange(ctx, at, at, TRUE, TRUE);
    TrackView_SetFocusTrack(ctx, at, 0);
  } else if (ctx->window) {
    QzErrorHandler_MsgBox(ctx->window, MB_OK | MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
  }
  step.Close(hr);
  TrackView_Invalidate(ctx, 0);
  return hr;
}

bool TrackView_EventOperationIsBuilt(UINT id) {
  return (id >= kCmdTakeMenuFirst && id <= kCmdTakeMenuLast) || id == kCmdDeleteActiveTake ||
         (id >= kCmdEventColourFirst && id <= kCmdEventColourLast) || id == kCmdDeleteTakes || id == kCmdChooseTake ||
         id == kCmdNextTake || id == kCmdPreviousTake || (id >= kCmdPitchFirst && id <= kCmdPitchLast) ||
         id == kCmdCreateSubclip || id == kCmdReverse || id == kCmdSyncByMoving || id == kCmdSyncBySlipping ||
         id == kCmdStabilizeMedia || id == kCmdTimelineRefresh || id == kCmdTimelineRecheckMedia ||
         id == kCmdInsertAudioTrack || id == kCmdInsertVideoTrack || id == kCmdRenameEvent || id == kCmdRenameTake ||
         (id >= kCmdStreamFirst && id <= kCmdStreamLast);
}

bool TrackView_RunEventOperation(TrackViewContext* ctx, UINT id, QZEVENT* event,
                                 const TrackViewCommandTarget* target, HRESULT* result) {
  if (!ctx || !ctx->project || !TrackView_EventOperationIsBuilt(id)) return false;
  HRESULT hr = S_OK;
  const bool selection = TrackView_GetSelectedEventCount(ctx) > 0;
  if (id == kCmdInsertAudioTrack || id == kCmdInsertVideoTrack) {
    const int index = target && target->track ? IndexIn(ctx->project->tracks, target->track) : -1;
    hr = TrackView_InsertTrack(ctx, id == kCmdInsertAudioTrack ? QZTRACK_AUDIO : QZTRACK_VIDEO, index);
  } else if (id == kCmdTimelineRefresh || id == kCmdTimelineRecheckMedia) {
    TrackView_RefreshCommand(ctx, id == kCmdTimelineRecheckMedia || GetKeyState(VK_SHIFT) < 0);
  } else if (id >= kCmdTakeMenuFirst && id <= kCmdTakeMenuLast) {
    if (!event) return false;
    hr = ChooseFromTakeMenu(ctx, event, id);
  } else if (id == kCmdDeleteActiveTake) {
    if (!event) return false;
    hr = DeleteActiveTake(ctx, event);
  } else if (id >= kCmdEventColourFirst && id <= kCmdEventColourLast) {
    if (!event) return false;
    TrackView_PickEventColor(ctx, event, static_cast<int>(id - kCmdEventColourFirst) + 2);
  } else if (id == kCmdDeleteTakes) {
    if (!event) return false;
    hr = TrackView_DeleteTakesDialog(ctx, event);
  } else if (id == kCmdChooseTake) {
    if (!event) return false;
    hr = TrackView_ChooseActiveTakeDialog(ctx, event);
  } else if (id == kCmdRenameEvent || id == kCmdRenameTake) {
    if (!event) return false;
    hr = id == kCmdRenameEvent ? TrackView_RenameEvent(ctx, event) : TrackView_RenameActiveTake(ctx, event);
  } else if (id == kCmdStabilizeMedia) {
    if (!event) return false;
    hr = TrackView_StabilizeEventMedia(ctx, event);
  } else if (id == kCmdNextTake || id == kCmdPreviousTake) {
    hr = TrackView_CycleActiveTake(ctx, id == kCmdNextTake);
  } else if (!selection) {
    return false;
  } else if (id >= kCmdStreamFirst && id <= kCmdStreamLast) {
    hr = TrackView_ChooseStream(ctx, static_cast<int>(id - kCmdStreamFirst));
  } else if (id >= kCmdPitchFirst && id <= kCmdPitchLast) {
    TrackView_ShiftEventPitch(ctx, kPitchCents[id - kCmdPitchFirst]);
  } else if (id == kCmdCreateSubclip) {
    hr = TrackView_CreateSubclips(ctx, FALSE);
  } else if (id == kCmdReverse) {
    hr = TrackView_ReverseSelectedEvents(ctx);
  } else {
    hr = TrackView_SyncGroupedEvents(ctx, event, id);
  }
  if (result) *result = hr;
  return true;
}

// Cell editing of the Edit Details grid: what a cell shows, whether it may be
// edited, and how a typed text becomes an edit of the project, each edit one
// undo step recorded before the change.
#include "timeline/edit/details/editdetailsedit.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "captions/cc608/cc608codec.h"
#include "captions/tables/texthelpers.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventplacement.h"
#include "model/edit/eventsettings.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "kernel/text/qzlang.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "ui/skinlook.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/openers/eventopeners.h"
#include "timeline/edit/openers/takechooser.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/markerbar.h"
#include "model/core/commandmarker.h"
#include "timeline/view/layout/trackviewselection.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keytranslate.h"
#include "ui/keymap/shortcuttext.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

// Whoever sets this must begin and end an undo step around the edits. While it is true a Step
// opens none of its own, so the edits of many cells land in that one step.
bool g_editDetailsBatch = false;

namespace {

constexpr int kGreyedTextSkinColour = 17;  // the skin's (or the system's) grey text
// Change bit given to Project_SetChanged after snap offsets are written straight into the events.
constexpr uint32_t kEditDetailsEditChangeSnapOffset = 0x8;
// Change bit given to Project_SetChanged when a switch other than Lock changes.
constexpr uint32_t kChangeEventSwitches = 0x10000;
// Set on the event's track along with kChangeEventSwitches.
constexpr uint32_t kTrackSwitchChanged = 0x200000;
// Width and height of the check images in pixels.
constexpr int kCheckImageSize = 14;

// Operation numbers handed to UndoBegin to name the step. Edits whose number depends on the marker
// view pass theirs through ByView instead.
enum UndoOp : int {
  kOpMoveEvent = 36,
  kOpMoveEvents = 37,
  kOpSetEventSize = 40,
  kOpEventOffset = 58,
  kOpSnapOffset = 59,
  kOpTakeName = 61,
  kOpEventSwitches = 66,
  kOpCommandType = 78,
  kOpCommandParameter = 79,
  kOpTapeName = 1108,
  kOpCdType = 1162,
  kOpChooseTake = 62,
  kOpAddTake = 47,
};


// Both images are made on first use by CheckImage and owned here until
// EditDetails_ShutdownCheckImages deletes them.
HBITMAP g_checked = nullptr;
HBITMAP g_unchecked = nullptr;

HBITMAP MakeCheckImage(bool checked) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a bitmap compatible
  // with it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kCheckImageSize, kCheckImageSize);
  ReleaseDC(nullptr, screen);
  if (!bitmap) {
    DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT r{0, 0, kCheckImageSize, kCheckImageSize};
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
  // The bitmap has to leave the DC before the DC is deleted, since the caller will select it into
  // another one.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// An image that could not be made stays null and is tried again at the next call.
HBITMAP CheckImage(bool checked) {
  if (!g_checked) g_checked = MakeCheckImage(true);
  if (!g_unchecked) g_unchecked = MakeCheckImage(false);
  return checked ? g_checked : g_unchecked;
}

bool Recording() { return TransportClient_IsRecording() != FALSE; }

// Null in marker views and for rows that carry no event, so the edit loops below can simply skip
// such rows.
QZEVENT* EventRow(EditDetailsWindow* w, int row) {
  if (!EditDetails_IsEventView(w->view)) return nullptr;
  auto* e = static_cast<QZEVENT*>(EditDetails_RowAt(w, row));
  return e && e->tag == QZEVENT_TAG ? e : nullptr;
}
// The view is the only check on the row's type here.
_qzmarker* MarkerRow(EditDetailsWindow* w, int row) {
  if (!EditDetails_IsMarkerView(w->view)) return nullptr;
  return static_cast<_qzmarker*>(EditDetails_RowAt(w, row));
}

// The lock bit may sit in either flag word. The Lock column shows the one in `flags`, so an event
// can refuse edits while its box is clear.
bool Locked(const QZEVENT* e) { return (e->flags & QZEVENT_F_LOCKED) || (e->flags2 & QZEVENT_F_LOCKED); }

// The rows an edit applies to: the grid's selected rows, or the edited row
// alone when it lies outside them.
std::vector<int> TargetRows(EditDetailsWindow* w, int row) {
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const int rows = EditDetails_RowCount(w);
  std::vector<int> out;
  // With rows 3 to 5 selected, an edit in row 4 applies to 3, 4 and 5, an edit in row 8 to row 8
  // alone. Selected rows beyond the row count are dropped.
  if (row >= s.firstRow && row < s.firstRow + s.rowCount) {
    for (int r = s.firstRow; r < s.firstRow + s.rowCount && r < rows; ++r) out.push_back(r);
  } else if (row < rows) {
    out.push_back(row);
  }
  return out;
}

// One undo step around an edit unless a paste holds one open.
class Step {
 public:
  // Has to be created before the first undo record of the edit. If UndoBegin fails, `open_` stays
  // false and the destructor ends nothing.
  Step(QZPROJECT* project, int op) : project_(project) {
    if (!project_ || g_editDetailsBatch) return;
    open_ = SUCCEEDED(UndoBegin(project_, op, nullptr));
  }
  // Call after a change has been made; without it the destructor does not mark the project
  // modified.
  void Changed() { changed_ = true; }
  // Overrides Changed: a step that failed part way does not mark the project modified.
  void Failed() { failed_ = true; }
  bool failed() const { return failed_; }
  // Marks the project modified before the step is closed. Under a batch the mark is still made,
  // but ending the step is left to its owner.
  ~Step() {
    if (!project_) return;
    if (changed_ && !failed_) UndoMarkModified(project_);
    if (open_) UndoEnd(project_, FALSE);
  }

 private:
  QZPROJECT* project_;
  bool open_ = false;
  bool changed_ = false;
  bool failed_ = false;
};

// Markers and regions share one undo kind. The event views give -1, for which
// EditDetails_RecordViewList records nothing.
int MarkerListRecordKind(int view) {
  switch (view) {
    case kDetailsViewMarkers:
    case kDetailsViewRegions: return kUndoKindMarkers;
    case kDetailsViewCommands: return kUndoKindCommandMarkers;
    case kDetailsViewKeyframes: return kUndoKindKeyframeMarkers;
    case kDetailsViewCdTracks: return kUndoKindCdMarkers;
    default: return -1;
  }
}

// Picks the number for the current marker view. The CD value is also the default, so call it for
// marker views only.
int ByView(int view, int markers, int regions, int commands, int keyframes, int cd) {
  switch (view) {
    case kDetailsViewMarkers: return markers;
    case kDetailsViewRegions: return regions;
    case kDetailsViewCommands: return commands;
    case kDetailsViewKeyframes: return keyframes;
    default: return cd;
  }
}

void RecordViewList(EditDetailsWindow* w) { EditDetails_RecordViewList(w); }

// The result says whether the text was understood, `*on` which way. Case and surrounding blanks
// are ignored; an unknown word returns false and leaves `*on` alone.
bool ParseSwitch(const wchar_t* text, bool* on) {
  std::wstring t = text;
  while (!t.empty() && iswspace(t.back())) t.pop_back();
  while (!t.empty() && iswspace(t.front())) t.erase(t.begin());
  for (const wchar_t* yes : {L"T", L"TRUE", L"1", L"YES", L"ON"}) {
    // Assigns and returns in one expression: `*on` becomes true and so does the result.
    if (lstrcmpiW(t.c_str(), yes) == 0) return *on = true;
  }
  for (const wchar_t* no : {L"F", L"FALSE", L"0", L"NO", L"OFF"}) {
    // Stores false in `*on` and returns its negation, true, because the word was recognised.
    if (lstrcmpiW(t.c_str(), no) == 0) return !(*on = false);
  }
  return false;
}

// The whole text must be one decimal number, blanks around it aside: " 12 " gives 12, while "12a",
// "abc" and an empty text are refused.
bool ParseWholeNumber(const wchar_t* text, long long* value) {
  wchar_t* end = nullptr;
  while (iswspace(*text)) ++text;
  if (!*text) return false;
  // A number too large for the type comes back as the largest or smallest value, which the
  // caller's range test then turns away.
  const long long v = wcstoll(text, &end, 10);
  while (end && iswspace(*end)) ++end;
  if (!end || *end) return false;
  *value = v;
  return true;
}

// Allocated with malloc because marker texts are released with free. Null when memory runs out, so
// test before replacing the old text.
wchar_t* CopyText(const wchar_t* text) {
  const size_t n = wcslen(text);
  auto* copy = static_cast<wchar_t*>(malloc((n + 1) * sizeof(wchar_t)));
  if (copy) memcpy(copy, text, (n + 1) * sizeof(wchar_t));
  return copy;
}

// A non-zero answer means something changed, which may have put a sorted grid out of order. The
// rows are only flagged stale, not reordered, so row numbers held by the edit stay valid. The
// answer passes through unchanged.
int SortedAnswer(EditDetailsWindow* w, int answer) {
  if (answer && (w->flags & kDetailsSorting)) w->flags |= kDetailsRowsStale;
  return answer;
}

// ---- event edits ----

int SetTrack(EditDetailsWindow* w, int row, const wchar_t* text) {
  QZPROJECT* p = w->project;
  QZEVENT* edited = EventRow(w, row);
  long long n = 0;
  const int trackCount = p && p->tracks ? p->tracks->count : 0;
  // Tracks are typed from 1, and one past the last asks for a new track: with 4 tracks, 3 means
  // list index 2, 5 appends a track and 6 is refused.
  if (!edited || !ParseWholeNumber(text, &n) || n < 1 || n > trackCount + 1) return 0;
  const std::vector<int> rows = TargetRows(w, row);
  // Created after the text has been accepted, so a refused text opens no undo step.
  Step step(p, rows.size() > 1 ? kOpMoveEvents : kOpMoveEvent);
  QZTRACK* target = nullptr;
  if (n == trackCount + 1) {
    // The new track takes the type of the edited event, because the loop below moves an event only
    // to a track of its own type.
    if (FAILED(Project_AddTrack(&target, p, edited->type, -1, nullptr, FALSE)) || !target) {
      step.Failed();
      return 0;
    }
    // Recorded after the track exists, unlike the other records, because what it notes is the
    // addition.
    UndoRecordTrack(p, target, kUndoKindTrackAdded, 0);
    step.Changed();
  } else {
    target = *QzList_Item<QZTRACK*>(p->tracks, static_cast<int>(n - 1));
  }
  int moved = 0;
  for (int r : rows) {
    QZEVENT* e = EventRow(w, r);
    // Locked events, events already on the track and events of another type are passed over; the
    // other rows still move.
    if (!e || Locked(e) || e->track == target || e->type != target->type) continue;
    // The event leaves one list and enters another, so both tracks are recorded before the move.
    UndoRecordTrack(p, e->track, kUndoKindEventList, 0);
    UndoRecordTrack(p, target, kUndoKindEventList, 0);
    if (FAILED(Event_MoveToTrack(p, target, e, e->start, 0))) {
      step.Failed();
      break;
    }
    step.Changed();
    ++moved;
  }
  // If no event moved but a track was appended, the whole grid is still redrawn.
  return moved ? kGridRedrawRowAndAll : (step.failed() ? 0 : (n == trackCount + 1 ? kGridRedrawAll : 0));
}

// Gives each target row the same start instead of shifting them together: events at 10 and 20 both
// land on 15 when 15 is typed.
int SetStart(EditDetailsWindow* w, int row, int64_t start) {
  QZPROJECT* p = w->project;
  const std::vector<int> rows = TargetRows(w, row);
  Step step(p, rows.size() > 1 ? kOpMoveEvents : kOpMoveEvent);
  int changed = 0;
  for (int r : rows) {
    QZEVENT* e = EventRow(w, r);
    // Rows already at the wanted start are skipped, so they are neither recorded nor counted as
    // changed.
    if (!e || Locked(e) || e->start == start) continue;
    UndoRecordTrack(p, e->track, kUndoKindEventList, 0);
    if (FAILED(Event_Move(p, e, start, nullptr, FALSE))) {
      step.Failed();
      break;
    }
    step.Changed();
    ++changed;
  }
  return changed ? kGridRedrawRowAndAll : 0;
}

// Length (or End, which keeps each event's start and sets its length).
int SetLength(EditDetailsWindow* w, int row, int64_t value, bool isEnd) {
  QZPROJECT* p = w->project;
  const std::vector<int> rows = TargetRows(w, row);
  Step step(p, kOpSetEventSize);
  int changed = 0;
  for (int r : rows) {
    QZEVENT* e = EventRow(w, r);
    if (!e || Locked(e)) continue;
    // The length is worked out for each event: with an End of 100, an event starting at 40 gets
    // length 60, while one starting at 120 would get -20 and is skipped.
    int64_t length = isEnd ? value - e->start : value;
    // An event keeps a positive length.
    if (length <= 0 || length == e->length) continue;
    UndoRecordTrack(p, e->track, kUndoKindEventList, 0);
    if (FAILED(Event_SetStartAndLength(e, nullptr, &length, 0, nullptr, FALSE, FALSE))) {
      step.Failed();
      break;
    }
    step.Changed();
    ++changed;
  }
  return changed ? kGridRedrawRowAndAll : 0;
}

int SetSnapOffset(EditDetailsWindow* w, int row, int64_t value) {
  QZPROJECT* p = w->project;
  const std::vector<int> rows = TargetRows(w, row);
  Step step(p, kOpSnapOffset);
  int changed = 0;
  for (int r : rows) {
    QZEVENT* e = EventRow(w, r);
    if (!e || Locked(e)) continue;
    // The snap offset has to lie within the event: 500 typed for an event of length 300 becomes
    // 300.
    const int64_t offset = std::clamp<int64_t>(value, 0, e->length);
    if (offset == e->snapOffset) continue;
    // The field is written directly on the next line, so the old state must be recorded first.
    UndoRecordEvent(p, e, kUndoKindEvent, 0);
    e->snapOffset = offset;
    step.Changed();
    ++changed;
  }
  // The direct writes above tell nobody, so the change is announced here, once for all rows.
  if (changed) Project_SetChanged(p, kEditDetailsEditChangeSnapOffset);
  return changed ? kGridRedrawRowAndAll : 0;
}

// Changes the offset of the active take; the event's other takes keep theirs.
int SetTakeStart(EditDetailsWindow* w, int row, int64_t offset) {
  QZPROJECT* p = w->project;
  const std::vector<int> rows = TargetRows(w, row);
  Step step(p, kOpEventOffset);
  int changed = 0;
  for (int r : rows) {
    QZEVENT* e = EventRow(w, r);
    if (!e || Locked(e) || !e->activeTake || e->activeTake->offset == offset) continue;
    UndoRecordEvent(p, e, kUndoKindEvent, 0);
    // A fresh copy for each row, since the call takes a pointer to it and the typed offset must
    // stay the same for the next row.
    int64_t value = offset;
    if (FAILED(Event_SetTakeRange(e, e->activeTake, &value, nullptr))) {
      step.Failed();
      break;
    }
    step.Changed();
    ++changed;
  }
  return changed ? kGridRedrawRowAndAll : 0;
}

// Acts on the edited row alone, not on the selection. A missing name equals an empty one, so
// clearing a nameless take is no change.
int SetTakeName(EditDetailsWindow* w, int row, const wchar_t* text) {
  QZEVENT* e = EventRow(w, row);
  if (!e || !e->activeTake) return 0;
  const wchar_t* old = e->activeTake->name ? e->activeTake->name : L"";
  if (wcscmp(old, text) == 0) return 0;
  Step step(w->project, kOpTakeName);
  UndoRecordEvent(w->project, e, kUndoKindEvent, 0);
  if (FAILED(Take_SetName(e->activeTake, text))) {
    step.Failed();
    return 0;
  }
  step.Changed();
  return kGridRedrawCell;
}

// The name belongs to the media, which several events may share. That is why the media is recorded
// instead of the event, and why the whole grid is redrawn.
int SetTapeName(EditDetailsWindow* w, int row, const wchar_t* text) {
  QZEVENT* e = EventRow(w, row);
  QZMEDIA* media = e && e->activeTake ? e->activeTake->media : nullptr;
  if (!media) return 0;
  if (wcscmp(media->tapeName ? media->tapeName : L"", text) == 0) return 0;
  Step step(w->project, kOpTapeName);
  UndoRecordMedia(w->project, kUndoKindMedia, media);
  if (FAILED(media->SetTapeName(text))) {
    step.Failed();
    return 0;
  }
  step.Changed();
  return kGridRedrawAll;
}

// The streams of the event's kind that the media has.
int StreamsOfKind(const QZMEDIA* media, int type) {
  // Each comparison adds 0 or 1.
  int count = 0;
  for (int i = 0; i < media->streamCount; ++i) count += media->streams[i].type == type;
  return count;
}

// The file path of the selected events becomes another file: each event gets
// a take of every stream of its kind in the file, the last one active, from
// the old take's offset to the end of the stream, and the old take goes.
int SetFilePath(EditDetailsWindow* w, int row, const wchar_t* text) {
  QZEVENT* edited = EventRow(w, row);
  if (!edited || !*text) return 0;
  QZPROJECT* p = w->project;
  wchar_t shown[MAX_PATH] = {};
  if (edited->activeTake && edited->activeTake->media)
    edited->activeTake->media->GetName(shown, MAX_PATH, kMediaNameFull);
  // Compares without regard to case, so retyping the same path in other letters is no change.
  if (_wcsnicmp(shown, text, MAX_PATH) == 0) return 0;
  QZMEDIA* media = nullptr;
  int added = 0;
  // `added` tells whether the entry is new; the undo record below depends on it. From here on the
  // paths that got a media must reach the Release at the end.
  HRESULT hr = p->mediaList.FindOrCreate(text, nullptr, &media, 0, &added, 0);
  if (FAILED(hr) || !media) {
    QzErrorHandler_MsgBox(w->window, MB_OK | MB_ICONWARNING, 0, FAILED(hr) ? hr : E_FAIL, text, 0);
    return 0;
  }
  std::vector<QZEVENT*> events;
  for (int r : TargetRows(w, row)) {
    QZEVENT* e = EventRow(w, r);
    // Filtered before a step is opened: locked events and events whose kind the file lacks keep
    // their old file.
    if (e && !Locked(e) && StreamsOfKind(media, e->type) > 0) events.push_back(e);
  }
  int answer = 0;
  if (events.empty()) {
    EditDetails_ShowMessage(w, L"The file has no stream of the kind these events play.", MB_ICONWARNING);
  } else {
    wchar_t name[MAX_PATH] = {};
    // One name for the new takes. If it stays empty they are left unnamed and show as "<Untitled
    // Take N>".
    media->FindRegionName(0, -1, name, MAX_PATH, TRUE);
    // Lives in this inner block, so the undo step is closed before the media is released below.
    Step step(p, kOpAddTake);
    // Media that was already in the project needs no record of being added.
    if (added) UndoRecordMedia(p, kUndoKindMediaAdded, media);
    for (QZEVENT* e : events) {
      UndoRecordEvent(p, e, kUndoKindEvent, 0);
      // Remembered now, because adding takes changes which one is active.
      QZTAKE* old = e->activeTake;
      QZTAKE pattern{};
      // The new takes start where the old one did; without an old take they start at 0.
      pattern.offset = old ? old->offset : 0;
      const int streams = StreamsOfKind(media, e->type);
      // Stream numbers count within the event's kind: a file with two audio streams gives an audio
      // event takes for streams 0 and 1.
      for (int s = 0; s < streams && SUCCEEDED(hr); ++s) {
        pattern.streamIndex = s;
        hr = Event_AddTake(p, e, media, &pattern, TRUE, TRUE);
        if (FAILED(hr)) break;
        // Picks up the take just added, which relies on Event_AddTake having made it the active
        // one.
        QZTAKE* take = e->activeTake;
        // What is left of the media after the offset: a span of 1000 with offset 200 gives 800.
        // With offset 1200 nothing is left and the event's own length is used.
        const int64_t span = Take_MediaSpan(e, take) - pattern.offset;
        take->length = span > 0 ? span : e->length;  // a still without a rate plays the event's length
        if (name[0]) Take_SetName(take, name);
      }
      // The old take goes last, once its replacements are in, so a failed addition does not leave
      // the event without it.
      if (SUCCEEDED(hr) && old) hr = Event_DeleteTake(p, e, old);
      if (FAILED(hr)) break;
      if (e->track) e->track->flags |= QZTRACK_F_DIRTY;
    }
    if (FAILED(hr)) {
      step.Failed();
      QzErrorHandler_MsgBox(w->window, MB_OK | MB_ICONWARNING, 0, hr, text, 0);
    } else {
      step.Changed();
      // Several changed events need more than the edited row redrawn.
      answer = events.size() > 1 ? kGridRedrawRowAndAll : kGridRedrawRow;
    }
  }
  // The look-up took an entry use; the takes hold their own.
  p->mediaList.Release(media, TRUE, nullptr, FALSE);
  return answer;
}

// Flips one switch of one event; normalize also sets the event's gain.
HRESULT SetEventSwitch(QZPROJECT* p, QZEVENT* e, uint32_t bit, bool on) {
  // S_FALSE means the switch already stood that way. No step is opened, and SetEventCheck, which
  // looks for S_OK, reports no change.
  if (((e->flags & bit) != 0) == on) return S_FALSE;
  Step step(p, kOpEventSwitches);
  UndoRecordEvent(p, e, kUndoKindEvent, 0);
  HRESULT hr = S_OK;
  // Switching normalize on computes the gain from the event; switching it off puts the gain back
  // to 1.0.
  if (bit == QZEVENT_F_NORMALIZE) hr = Event_SetNormalize(e, on, on ? Event_ComputeNormalizeGain(e) : 1.0f);
  else hr = Event_ChangeFlags(e, on ? bit : 0, bit);
  if (FAILED(hr)) {
    step.Failed();
    return hr;
  }
  step.Changed();
  // Locking does not flag the track or announce a switch change; the other switches do both.
  if (bit != QZEVENT_F_LOCKED && e->track) {
    e->track->flags |= kTrackSwitchChanged;
    Project_SetChanged(p, kChangeEventSwitches);
  }
  return S_OK;
}

// Select is left out because SetEventCheck handles it earlier, without an undo step. Kinds without
// a bit give 0, which the caller refuses.
uint32_t SwitchBit(int kind) {
  switch (kind) {
    case kColMute: return QZEVENT_F_MUTE;
    case kColLock: return QZEVENT_F_LOCKED;
    case kColLoop: return QZEVENT_F_LOOP;
    case kColNormalize: return QZEVENT_F_NORMALIZE;
    default: return 0;
  }
}

void SyncMainSelection(EditDetailsWindow* w) {
  // The main timeline may be absent or show another project; it is touched only when it shows this
  // one.
  if (MainTimeline_Current && MainTimeline_Current->ctx && MainTimeline_Current->ctx->project == w->project) {
    TrackView_SyncSelectedEvents(MainTimeline_Current->ctx);
    MainTimeline_InvalidateEvents(MainTimeline_Current->ctx);
  }
}

int SetEventCheck(EditDetailsWindow* w, int row, int kind, bool on) {
  QZEVENT* e = EventRow(w, row);
  if (!e) return 0;
  // Selecting is not an undoable edit and is allowed on locked events, so it is settled before the
  // lock test.
  if (kind == kColSelect) {
    // The selected-events view refuses this column, as EditDetails_CanEditCell does.
    if (w->view == kDetailsViewSelectedEvents) return 0;
    if (((e->flags & QZEVENT_F_SELECTED) != 0) == on) return 0;
    Event_ChangeFlagsAndTouch(e, QZEVENT_F_SELECTED, on ? TRUE : FALSE);
    SyncMainSelection(w);
    return kGridRedrawRow;
  }
  const uint32_t bit = SwitchBit(kind);
  // Lock itself is exempt from the lock test; otherwise a locked event could not be unlocked.
  if (!bit || (kind != kColLock && Locked(e))) return 0;
  // Normalize applies to audio events; the box of other events is drawn grey.
  if (kind == kColNormalize && e->type != QZTRACK_AUDIO) return 0;
  return SetEventSwitch(w->project, e, bit, on) == S_OK ? kGridRedrawRow : 0;
}

// ---- marker edits ----

void ResortViewList(EditDetailsWindow* w) {
  // CD numbers are counted from list order, so this sort also decides the track and index numbers
  // shown. CD entries have a comparison of their own.
  tQZLIST* list = EditDetails_ViewList(w);
  if (!list) return;
  QzList_Sort(list, nullptr, w->view == kDetailsViewCdTracks ? CDMarker_Compare : Marker_CompareTime);
}

int SetMarkerTime(EditDetailsWindow* w, int row, int kind, int64_t value) {
  const std::vector<int> rows = TargetRows(w, row);
  Step step(w->project, ByView(w->view, 7, 8, 82, 88, 1166));
  // One record of the whole list, made before the loop, covers the changed rows and the sort that
  // follows.
  RecordViewList(w);
  int changed = 0;
  for (int r : rows) {
    _qzmarker* m = MarkerRow(w, r);
    if (!m) continue;
    // Starts from the current values. A new position keeps the length, so a region's end moves
    // with it; a typed End keeps the position: at position 100, End 160 gives length 60 and End 80
    // gives 0.
    int64_t position = m->position, length = m->length;
    switch (kind) {
      case kColPosition:
      case kColRegionStart: position = value; break;
      case kColMarkerEnd: length = std::max<int64_t>(0, value - m->position); break;
      case kColMarkerLength: length = value; break;
      default: break;
    }
    const bool region = (m->flags & QZMARKER_F_REGION) != 0;
    // A plain marker keeps its stored length, so an End or Length typed for it counts as no
    // change.
    if (!region) length = m->length;
    if (position == m->position && length == m->length) continue;
    m->position = position;
    m->length = length;
    step.Changed();
    ++changed;
  }
  if (!changed) return 0;
  // Sorted after the loop, not inside it, because moving list entries could change which marker a
  // row number stands for.
  ResortViewList(w);
  EditDetails_NotifyMarkerBars(w);
  return kGridRedrawRowAndAll;
}

// The two halves of the text stored joined in a marker's `comment` field. The Comment column's
// text is not among them, as it lives in `name`.
struct CommandParts {
  std::wstring command;
  std::wstring parameter;
};

CommandParts SplitParts(const _qzmarker* m) {
  // Made at full capacity, then cut to the text's length. StoreMarkerTexts compares whole strings,
  // and leftover zeros would make equal texts differ.
  std::wstring command(kCommandPartCapacity, L'\0'), parameter(kCommandPartCapacity, L'\0');
  CommandMarker_SplitText(command.data(), command.size(), parameter.data(), parameter.size(), m->comment);
  command.resize(wcslen(command.c_str()));
  parameter.resize(wcslen(parameter.c_str()));
  return {command, parameter};
}

// The stored command text of the two parts in a block sized to it; null when
// they do not join.
wchar_t* JoinParts(const CommandParts& parts) {
  // Joined in a buffer of the full capacity; the copy returned is only as long as the text and
  // belongs to the caller.
  std::wstring joined(kCommandTextCapacity + 1, L'\0');
  if (FAILED(CommandMarker_JoinText(joined.data(), joined.size(), parts.command.c_str(), parts.parameter.c_str()))) {
    return nullptr;
  }
  return CopyText(joined.c_str());
}

// The caption channel of a row of the command view, -1 for other rows.
int CaptionChannelOf(const EditDetailsWindow* w, const _qzmarker* m) {
  // Only the command view has caption rows, so other views get -1 without splitting a text.
  if (w->view != kDetailsViewCommands || !m) return -1;
  return EditDetails_CaptionChannel(SplitParts(m).command.c_str());
}

// Writes a marker's name (the comment cell of the command view) and, when
// `parts` is given, its command text, as one undo step of `op`.
int StoreMarkerTexts(EditDetailsWindow* w, _qzmarker* m, int op, const std::wstring& name, const CommandParts* parts) {
  // A null name counts as empty, so storing an empty text over it is no change.
  const bool nameChanged = name != (m->name ? m->name : L"");
  const bool partsChanged = parts && (parts->command != SplitParts(m).command || parts->parameter != SplitParts(m).parameter);
  if (!nameChanged && !partsChanged) return 0;
  // Both new texts are prepared before the step opens, so running out of memory or a failed join
  // leaves the marker and the undo history as they were.
  wchar_t* storedName = nameChanged ? CopyText(name.c_str()) : nullptr;
  wchar_t* storedCommand = partsChanged ? JoinParts(*parts) : nullptr;
  // If either text is missing neither is stored; free accepts the null one.
  if ((nameChanged && !storedName) || (partsChanged && !storedCommand)) {
    free(storedName);
    free(storedCommand);
    return 0;
  }
  Step step(w->project, op);
  // Must come while the marker still holds its old texts, which are freed just below.
  RecordViewList(w);
  if (nameChanged) {
    free(m->name);
    m->name = storedName;
  }
  if (partsChanged) {
    free(m->comment);
    m->comment = storedCommand;
  }
  step.Changed();
  EditDetails_NotifyMarkerBars(w);
  // A new command text shows in two columns, Command and Parameter, so the row is redrawn; a new
  // name shows in one cell.
  return partsChanged ? kGridRedrawRow : kGridRedrawCell;
}

int SetMarkerName(EditDetailsWindow* w, int row, const wchar_t* text) {
  _qzmarker* m = MarkerRow(w, row);
  if (!m) return 0;
  const int op = ByView(w->view, 1, 2, 76, 85, 1160);
  const int channel = CaptionChannelOf(w, m);
  // Ordinary rows, and a caption comment being emptied, store the text as it is and leave the
  // command parts alone.
  if (channel < 0 || !text[0]) return StoreMarkerTexts(w, m, op, text, nullptr);
  // A caption's comment keeps its pop-on markup and the parameter the text
  // the caption shows.
  CommandParts parts = SplitParts(m);
  std::wstring comment;
  // Fills comment and parameter together, and both go into one undo step. Text the codec cannot
  // carry leaves both empty, and that is what gets stored.
  EditDetails_CaptionRoundTrip(text, channel, &parts.parameter, &comment);
  return StoreMarkerTexts(w, m, op, comment, &parts);
}

int SetCommandPart(EditDetailsWindow* w, int row, const wchar_t* text, bool command) {
  _qzmarker* m = MarkerRow(w, row);
  if (!m || w->view != kDetailsViewCommands) return 0;
  // Starts from the stored parts so that the half not being edited is kept.
  CommandParts parts = SplitParts(m);
  (command ? parts.command : parts.parameter) = text;
  std::wstring name = m->name ? m->name : L"";
  // Judged by the new command: typing 608CC1 into an ordinary row makes it a caption row at once.
  const int channel = EditDetails_CaptionChannel(parts.command.c_str());
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const int anchorKind = s.anchorColumn == kGridWhole ? -1 : EditDetails_ColumnKind(w, s.anchorColumn);
  // The comment supplies the parameter when the command itself is set, or when a parameter is
  // written with two or more rows selected from the Command or Comment column. In the second case
  // the text passed in is overwritten.
  const bool captionFromComment =
      channel >= 0 && (command || (s.rowCount >= 2 && (anchorKind == kColCommand || anchorKind == kColComment)));
  if (captionFromComment && !name.empty()) {
    std::wstring comment;
    EditDetails_CaptionRoundTrip(name.c_str(), channel, &parts.parameter, &comment);
    // A command token that decodes to no visible text gives an empty comment; this test keeps such
    // a token in place.
    if (!CC608_IsCommandToken(name.c_str())) name = comment;
  }
  return StoreMarkerTexts(w, m, command ? kOpCommandType : kOpCommandParameter, name, &parts);
}

// Returns the marker's own block, made on demand; null when memory runs out. A block too small to
// be CD data is replaced, not extended.
QZCDTRACKEXTRA* EnsureCdData(_qzmarker* m) {
  if (QZCDTRACKEXTRA* cd = EditDetails_CdData(m)) return cd;
  // All zero means protected, no emphasis and no ISRC, which is also what a track without a block
  // shows.
  auto* cd = static_cast<QZCDTRACKEXTRA*>(calloc(1, sizeof(QZCDTRACKEXTRA)));
  if (!cd) return nullptr;
  free(m->extra);
  m->extra = cd;
  m->extraSize = sizeof(QZCDTRACKEXTRA);
  m->tag = QZMARKER_TAG_CDTRACK;
  return cd;
}

int SetIsrc(EditDetailsWindow* w, int row, const wchar_t* text) {
  _qzmarker* m = MarkerRow(w, row);
  if (!m || EditDetails_IsCdIndexPoint(m)) return 0;
  wchar_t isrc[QZMARKER_ISRC_CHARS + 1] = {};
  // Parsed before anything is touched, so a bad text changes nothing. An empty text passes and
  // clears the code.
  if (!EditDetails_ParseIsrc(text, isrc, QZMARKER_ISRC_CHARS + 1)) return 0;
  const QZCDTRACKEXTRA* old = EditDetails_CdData(m);
  if (old && wcscmp(old->isrc, isrc) == 0) return 0;
  Step step(w->project, kOpCdType);
  // Has to precede EnsureCdData, which may give the marker a new block.
  RecordViewList(w);
  QZCDTRACKEXTRA* cd = EnsureCdData(m);
  if (!cd) return 0;
  wcscpy(cd->isrc, isrc);
  step.Changed();
  EditDetails_NotifyMarkerBars(w);
  return kGridRedrawCell;
}

int SetCdCheck(EditDetailsWindow* w, int row, int kind, int action) {
  _qzmarker* m = MarkerRow(w, row);
  if (!m || EditDetails_IsCdIndexPoint(m)) return 0;
  QZCDTRACKEXTRA* cd = EnsureCdData(m);
  if (!cd) return 0;
  const uint32_t bit = kind == kColCdProtect ? kCdDataNoProtection : kCdDataEmphasis;
  const uint32_t before = cd->flags;
  if (action == 1) cd->flags ^= bit;
  else if (action == 2) cd->flags |= bit;
  else cd->flags &= ~bit;
  if (cd->flags == before) return 0;
  EditDetails_NotifyMarkerBars(w);
  return kGridRedrawCell;
}

}  // namespace

void EditDetails_RecordViewList(EditDetailsWindow* w) {
  // A null window or an event view yields -1 and nothing is recorded, so callers need not test the
  // view.
  const int kind = w ? MarkerListRecordKind(w->view) : -1;
  if (kind >= 0) UndoRecordMarker(w->project, nullptr, kind);
}

void EditDetails_GetCellDisplay(EditDetailsWindow* w, int row, int column, GridCellDisplay* cell) {
  // The cell starts out blank, so each early return below shows an empty cell.
  cell->text = cell->buffer;
  if (cell->size > 0) cell->buffer[0] = 0;
  const int kind = EditDetails_ColumnKind(w, column);
  void* record = EditDetails_RowAt(w, row);
  // While Undo_ProgramState is set the row is not read and the cell stays blank.
  if (kind < 0 || !record || Undo_ProgramState) return;
  const EditDetailsFieldContext context = EditDetails_FieldContext(w);
  const QZEVENT* e = EditDetails_IsEventView(w->view) ? static_cast<const QZEVENT*>(record) : nullptr;
  if (EditDetails_IsCheckColumn(kind)) {
    bool checked = false;
    if (!EditDetails_CheckValue(context, kind, record, &checked)) return;
    wcsncpy(cell->buffer, checked ? L"T" : L"F", cell->size);
    // The image comes on top of the text "T" or "F". It stays owned by this code, not by the cell.
    cell->image = CheckImage(checked);
    // Greyed because SetEventCheck refuses normalize for events that are not audio.
    if (e && e->type != QZTRACK_AUDIO && kind == kColNormalize) {
      cell->flags |= kGridCellColour;
      cell->colour = Skin_GetColor(kGreyedTextSkinColour);
    }
    return;
  }
  EditDetails_FieldText(context, kind, record, cell->buffer, static_cast<size_t>(cell->size));
  // Greys the texts of events that cannot be edited just now, matching the refusals in
  // EditDetails_CanEditCell. Marker rows are not affected.
  if (e && (Recording() || Locked(e)) && kind != kColLock && kind != kColSelect) {
    cell->flags |= kGridCellColour;
    cell->colour = Skin_GetColor(kGreyedTextSkinColour);
  }
}

// Tests go from the column as a whole to the recording state to the single row.
// EditDetails_SetCellText asks here before it writes, so a rule added here covers typed text too.
int EditDetails_CanEditCell(EditDetailsWindow* w, int row, int column) {
  const int kind = EditDetails_ColumnKind(w, column);
  void* record = EditDetails_RowAt(w, row);
  if (kind < 0 || !record) return 0;
  if (EditDetails_IsReadOnlyColumn(kind)) return 0;
  if (EditDetails_IsEventView(w->view)) {
    // Recording freezes the event views; marker rows can still be edited.
    if (Recording()) return 0;
    const auto* e = static_cast<const QZEVENT*>(record);
    switch (kind) {
      // Answered before the lock matters, so a locked event can be unlocked.
      case kColLock: return 1;
      case kColSelect: return w->view != kDetailsViewSelectedEvents;
      case kColActiveTakeName:
      // Name and start belong to the active take, so a row without one has nothing to edit.
      case kColTakeStart: return !Locked(e) && e->activeTake != nullptr;
      case kColTrack: case kColStart: case kColEnd: case kColLength: case kColMute: case kColLoop:
      case kColNormalize: case kColSnapOffset: case kColTapeName: case kColFilePath:
        return !Locked(e);
      default: return 0;
    }
  }
  const auto* m = static_cast<const _qzmarker*>(record);
  switch (kind) {
    case kColParameter: return CaptionChannelOf(w, m) < 0;  // a caption's text follows its comment
    case kColPosition: case kColRegionStart: case kColName: case kColCommand:
    case kColComment: case kColCdName: case kColCdProtect: case kColCdEmphasis:
      return 1;
    case kColMarkerEnd:
    case kColMarkerLength:
      // Index points have no end or length. A plain marker in another view passes here, but
      // SetMarkerTime then keeps its length.
      return !(w->view == kDetailsViewCdTracks && EditDetails_IsCdIndexPoint(m));
    case kColIsrc: return !EditDetails_IsCdIndexPoint(m);
    default: return 0;
  }
}

namespace {

// A parameter cell of a caption row written while several rows are selected
// from the command or comment column takes the caption's text again.
bool CaptionParameterFromComment(EditDetailsWindow* w, const GridSelection& s, int kind, int row) {
  if (kind != kColParameter || s.rowCount < 2 || s.anchorColumn == kGridWhole) return false;
  // The anchor is the column the selection started from, which here stands for the column that
  // drives the edit.
  const int anchorKind = EditDetails_ColumnKind(w, s.anchorColumn);
  return (anchorKind == kColCommand || anchorKind == kColComment) && CaptionChannelOf(w, MarkerRow(w, row)) >= 0;
}

}  // namespace

// Returns a redraw code, or 0 when nothing changed. The cell is checked first; then check, time
// and text columns each parse the text their own way and hand it to one setter. A text that does
// not parse ends here, before an undo step exists.
int EditDetails_SetCellText(EditDetailsWindow* w, int row, int column, const wchar_t* text) {
  if (!w || !text || !w->project) return 0;
  // The whole-column marker in place of a row means the first row.
  if (row == kGridWhole) row = 0;
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  if (s.rowCount < 1 || s.columnCount < 1) return 0;
  const int kind = EditDetails_ColumnKind(w, column);
  void* record = EditDetails_RowAt(w, row);
  if (kind < 0 || !record) return 0;
  // The exception lets a caption's parameter be written during a multi-row edit although the cell
  // is closed to typing; SetCommandPart then takes the text from the comment.
  if (!EditDetails_CanEditCell(w, row, column) && !CaptionParameterFromComment(w, s, kind, row)) return 0;
  const EditDetailsFieldContext context = EditDetails_FieldContext(w);
  if (EditDetails_IsCheckColumn(kind)) {
    bool on = false;
    if (!ParseSwitch(text, &on)) return 0;
    if (w->view == kDetailsViewCdTracks) return SetCdCheck(w, row, kind, on ? 2 : 0);
    return SortedAnswer(w, SetEventCheck(w, row, kind, on));
  }
  if (EditDetails_IsTimeColumn(kind)) {
    int64_t value = 0;
    if (FAILED(EditDetails_ParseTime(context, kind, text, &value))) return 0;
    if (EditDetails_IsEventView(w->view)) {
      switch (kind) {
        case kColStart: return SortedAnswer(w, SetStart(w, row, value));
        // End and Length share one setter; the flag tells it to subtract each event's start.
        case kColEnd: return SortedAnswer(w, SetLength(w, row, value, true));
        case kColLength: return SortedAnswer(w, SetLength(w, row, value, false));
        case kColSnapOffset: return SortedAnswer(w, SetSnapOffset(w, row, value));
        case kColTakeStart: return SortedAnswer(w, SetTakeStart(w, row, value));
        default: return 0;
      }
    }
    return SortedAnswer(w, SetMarkerTime(w, row, kind, value));
  }
  switch (kind) {
    case kColTrack: return SortedAnswer(w, SetTrack(w, row, text));
    case kColActiveTakeName: return SortedAnswer(w, SetTakeName(w, row, text));
    case kColTapeName: return SortedAnswer(w, SetTapeName(w, row, text));
    case kColFilePath: return SortedAnswer(w, SetFilePath(w, row, text));
    case kColName:
    case kColComment:
    case kColCdName: return SortedAnswer(w, SetMarkerName(w, row, text));
    case kColCommand: return SortedAnswer(w, SetCommandPart(w, row, text, true));
    case kColParameter: return SortedAnswer(w, SetCommandPart(w, row, text, false));
    case kColIsrc: return SortedAnswer(w, SetIsrc(w, row, text));
    default: return 0;
  }
}

int EditDetails_ToggleCheckCell(EditDetailsWindow* w, int column, int row, int action) {
  const int kind = EditDetails_ColumnKind(w, column);
  if (!w || !EditDetails_IsCheckColumn(kind) || !EditDetails_RowAt(w, row)) return 0;
  int answer = 0;
  if (w->view == kDetailsViewCdTracks) {
    answer = SetCdCheck(w, row, kind, action);
  } else {
    QZEVENT* e = EventRow(w, row);
    // A lock bit in `flags2` stops even the Lock box here. A lock in `flags` is left to
    // SetEventCheck, which still lets Lock be cleared.
    if (!e || (e->flags2 & QZEVENT_F_LOCKED)) return 0;
    bool checked = false;
    EditDetails_CheckValue(EditDetails_FieldContext(w), kind, e, &checked);
    // Action 1 flips the box, 2 ticks it, and other values clear it: an unticked box with action 1
    // ends up ticked.
    const bool on = action == 1 ? !checked : action == 2;
    answer = SetEventCheck(w, row, kind, on);
  }
  if (answer) {
    // Called only to flag a sorted grid as stale; its result is the same answer again.
    SortedAnswer(w, answer);
    EditDetailsGrid_Redraw(w->grid, row, column);
  }
  return answer ? 1 : 0;
}

// ---- the grid's notifications, keys, commands and context menu ----

namespace {

// The Owner functions adapt the grid's untyped owner pointer to the calls of this window, so the
// owner registered with the table must be an EditDetailsWindow.
int OwnerRowCount(void* owner) { return EditDetails_RowCount(static_cast<EditDetailsWindow*>(owner)); }
void OwnerCellDisplay(void* owner, int row, int column, GridCellDisplay* cell) {
  EditDetails_GetCellDisplay(static_cast<EditDetailsWindow*>(owner), row, column, cell);
}
int OwnerCanEdit(void* owner, int row, int column) {
  return EditDetails_CanEditCell(static_cast<EditDetailsWindow*>(owner), row, column);
}
int OwnerSetText(void* owner, int row, int column, const wchar_t* text) {
  return EditDetails_SetCellText(static_cast<EditDetailsWindow*>(owner), row, column, text);
}
void* OwnerRowRecord(void* owner, int row) { return EditDetails_RowAt(static_cast<EditDetailsWindow*>(owner), row); }
int OwnerQueryClipboard(void* owner, UINT operation, UINT* formats, int room) {
  return EditDetails_QueryClipboard(static_cast<EditDetailsWindow*>(owner), operation, formats, room);
}
HANDLE OwnerClipboardOp(void* owner, UINT format, HANDLE data, UINT operation, int* result) {
  return EditDetails_ClipboardOp(static_cast<EditDetailsWindow*>(owner), format, data, operation, result);
}
BOOL OwnerKey(void* owner, UINT message, WPARAM key, LPARAM data) {
  return EditDetails_OnGridKey(static_cast<EditDetailsWindow*>(owner), message, key, data);
}

// Filled by position, so the order must follow the members of GridOwnerTable.
constexpr GridOwnerTable kOwnerTable = {&OwnerRowCount,       &OwnerCellDisplay,   &OwnerCanEdit, &OwnerSetText,
                                        &OwnerRowRecord,      &OwnerQueryClipboard, &OwnerClipboardOp, &OwnerKey};

// A whole row or column is not a single cell even when the grid is just one wide or high; the
// anchor tests exclude it.
bool SingleCellSelected(EditDetailsWindow* w) {
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  return s.rowCount == 1 && s.columnCount == 1 && s.anchorColumn != kGridWhole && s.anchorRow != kGridWhole;
}

void ShowContextMenu(EditDetailsWindow* w, const GridNotify* n) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const bool whole = GridSelection_WholeRows(s);
  // True for a click below the last row, where there is no record to act on.
  const bool past = n->row < 0 || n->row >= EditDetails_RowCount(w);
  const bool owned = (w->flags & kDetailsOwnsRows) != 0;
  // Editing concerns a single cell, so a whole-row selection or an empty spot disables it.
  const bool editable = !whole && !past && EditDetails_CanEditCell(w, n->row, n->column);
  const bool borrowed = w->view == kDetailsViewSelectedEvents;
  // While audio is recorded the Events view's menu offers nothing.
  const bool frozen = w->view == kDetailsViewEvents && Recording();
  // `frozen` greys each item, whatever its own condition says.
  auto item = [&](UINT id, const wchar_t* text, bool enabled) {
    AppendMenuW(menu, MF_STRING | (enabled && !frozen ? MF_ENABLED : MF_GRAYED), id, text);
  };
  item(kDetailsCmdEdit, L"&Edit", editable && !borrowed);
  item(kDetailsCmdCut, L"Cu&t", whole && owned && !past && !borrowed);
  item(kDetailsCmdCopy, L"&Copy", !past && !borrowed);
  // Below the last row, pasting is offered only for a whole-row selection.
  item(kDetailsCmdPaste, L"&Paste", (!past || whole) && !borrowed);
  item(kDetailsCmdDelete, L"&Delete", whole && owned && !past);
  if (w->view == kDetailsViewEvents) item(kDetailsCmdChooseTake, L"Choose &Active Take...", !past && !Recording());
  SetMenuDefaultItem(menu, kDetailsCmdEdit, FALSE);
  // Each item names the keys the window's key map binds to it.
  const tQZLIST* const keys[] = {KeyMap_BuiltInList(QZKEYCTX_EDITDETAILS)};
  if (keys[0]) Menu_AddShortcutTexts(menu, keys, 1, FALSE);
  // The notification's point is in the grid's client coordinates. Only this copy is converted; the
  // original goes on to the command, because the take chooser opens relative to the grid.
  POINT screen = n->point;
  ClientToScreen(w->grid, &screen);
  // The menu tells the window which item the pointer is on, and the window
  // passes it on to the frame, whose status bar shows the item's help.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, w->window, nullptr));
  // TPM_RETURNCMD hands back the chosen id instead of posting it, so the menu can go before the
  // command runs; 0 means it was dismissed.
  DestroyMenu(menu);
  if (chosen) EditDetails_OnCommand(w, chosen, &n->point);
}

// Tells the user what the command depends on, with a fixed text when no string is found.
void ShowWaitingFor(EditDetailsWindow* w, UINT command) {
  const wchar_t* text = QzGetString(nullptr, TrackView_CommandWaitsFor(command));
  EditDetails_ShowMessage(w, text && *text ? text : L"This window is not available yet: it is not part of this build.",
                          MB_ICONINFORMATION);
}

// The current row's marker takes the play position while the transport runs.
void StampPlayPosition(EditDetailsWindow* w) {
  if (!EditDetails_IsMarkerView(w->view) || !w->project) return;
  if (!TransportClient_IsPlaying() && !TransportClient_IsRecording()) return;
  // Read once, up front, so the work below does not shift the stamped time.
  const int64_t now = TransportClient_GetPosition(0);
  UndoBegin(w->project, ByView(w->view, 9, 10, 83, 89, 1167), nullptr);
  // Records the whole list before the marker's position changes; the later sort is covered as
  // well.
  RecordViewList(w);
  int row = -1, column = 0;
  EditDetailsGrid_GetCurrentCell(w->grid, &row, &column);
  _qzmarker* m = row >= 0 ? MarkerRow(w, row) : nullptr;
  if (m) {
    m->position = now;
    UndoMarkModified(w->project);
  }
  UndoEnd(w->project, FALSE);
  if (!m) return;
  // The command list is only flagged for sorting later; the other lists are sorted at once.
  if (w->view == kDetailsViewCommands) w->flags |= kDetailsResortCommands;
  else ResortViewList(w);
  EditDetails_NotifyMarkerBars(w);
  if (w->flags & kDetailsSorting) w->flags |= kDetailsRowsStale;
  // Moves on to the next row, so repeating the command stamps one marker after another: after row
  // 4 the next stamp goes to row 5.
  EditDetailsGrid_SetCurrentCell(w->grid, row + 1, column);
  EditDetailsGrid_Redraw(w->grid, -1, kGridWhole);
}

}  // namespace

void EditDetails_ChooseActiveTake(EditDetailsWindow* w, const POINT* point) {
  if (!w || w->view != kDetailsViewEvents || !w->project) return;
  int row = -1, column = 0;
  EditDetailsGrid_GetCurrentCell(w->grid, &row, &column);
  QZEVENT* e = EventRow(w, row);
  if (!e) return;
  // The chooser opens at the menu's point, or below the current cell.
  POINT at{};
  if (point) {
    at = *point;
  } else {
    RECT cell{};
    // Left and bottom of the cell, in the grid's coordinates like the point from the menu.
    if (EditDetailsGrid_GetCellRect(w->grid, row, column, &cell)) at = POINT{cell.left, cell.bottom};
  }
  std::vector<int> chosen;
  if (!TakeChooser_Run(w->grid, at, e, FALSE, &chosen) || chosen.empty()) return;
  // Turns the chooser's entry into a take index: entry 3 is take 2, and "(None)" becomes -1, no
  // active take.
  const int index = chosen[0] - 1;  // entry 0 is "(None)"
  // Choosing what is already active opens no undo step.
  if (index == Event_GetActiveTakeIndex(e)) return;
  Step step(w->project, kOpChooseTake);
  UndoRecordEvent(w->project, e, kUndoKindEvent, 0);
  if (FAILED(Event_SetActiveTake(w->project, e, index))) step.Failed();
  else step.Changed();
  EditDetailsGrid_Redraw(w->grid, row, kGridWhole);
}

const GridOwnerTable* EditDetails_OwnerTable() { return &kOwnerTable; }

void EditDetails_OnGridNotify(EditDetailsWindow* w, const GridNotify* n) {
  if (!w || !n) return;
  switch (n->header.code) {
    case kGridNotifyClick:
    case kGridNotifyDoubleClick: {
      const int kind = EditDetails_ColumnKind(w, n->column);
      // Check cells flip at the click itself and do not open an editor.
      if (EditDetails_IsCheckColumn(kind)) {
        EditDetails_ToggleCheckCell(w, n->column, n->row, 1);
        return;
      }
      // Timecodes are worked out from media and take, so there is nothing to edit.
      if (kind == kColTimecodeIn || kind == kColTimecodeOut) return;
      // A single click edits only a cell that was already current; the first click just moves
      // there. A double click edits at once.
      if (n->header.code == kGridNotifyDoubleClick || n->wasCurrent) EditDetailsGrid_BeginEdit(w->grid);
      return;
    }
    case kGridNotifyHeaderClick: EditDetails_SortByColumn(w, n->column); return;
    case kGridNotifyColumnDragged: EditDetails_DragColumn(w, n->column, n->row); return;
    case kGridNotifyColumnResized:
      // The column is checked against the layout before it is used as an index. A changed width
      // makes the layout differ from the saved one, so it is marked untitled.
      if (n->column >= 0 && n->column < static_cast<int>(w->layout.columns.size())) {
        w->layout.columns[n->column].width = static_cast<uint16_t>(EditDetailsGrid_ShownWidth(w->grid, n->column));
        EditDetails_MarkLayoutUntitled(w);
      }
      return;
    case kGridNotifyRightClick: ShowContextMenu(w, n); return;
    default: return;
  }
}

// TRUE means the key is used up, FALSE leaves it to the grid.
BOOL EditDetails_OnGridKey(EditDetailsWindow* w, UINT message, WPARAM key, LPARAM data) {
  if (!w || message != WM_KEYDOWN) return FALSE;
  // Space flips the box of a single selected check cell. On other cells it goes on to the key map
  // like the other keys.
  if (key == VK_SPACE && SingleCellSelected(w)) {
    int row = 0, column = 0;
    EditDetailsGrid_GetCurrentCell(w->grid, &row, &column);
    if (EditDetails_IsCheckColumn(EditDetails_ColumnKind(w, column))) {
      EditDetails_ToggleCheckCell(w, column, row, 1);
      return TRUE;
    }
  }
  // The window's key map: a first chord key waits, a bound command runs, an
  // unbound key is the grid's.
  const tQZLIST* keys = KeyMap_BuiltInList(QZKEYCTX_EDITDETAILS);
  if (!keys) return FALSE;
  UINT command = 0;
  // The first key of a chord is kept in the window's `keyPrefix`, so it must survive until the
  // next key arrives.
  KeyMap_TranslateKey(keys, static_cast<UINT>(key), data, &w->keyPrefix, &command, nullptr, nullptr, nullptr, nullptr);
  // Zero means a chord has begun: the key is swallowed while the next one is awaited.
  if (command == 0) return TRUE;
  // The key returned unchanged means no command is bound to it.
  if (command == key) return FALSE;
  EditDetails_OnForwardedCommand(w, command);
  return TRUE;
}

void EditDetails_OnCommand(EditDetailsWindow* w, UINT command, const POINT* point) {
  if (!w) return;
  switch (command) {
    // Clipboard commands go to the grid as the standard edit messages, so menu and key map end up
    // in the same handling; Delete is sent as WM_CLEAR.
    case kDetailsCmdCut: SendMessageW(w->grid, WM_CUT, 0, 0); return;
    case kDetailsCmdCopy: SendMessageW(w->grid, WM_COPY, 0, 0); return;
    case kDetailsCmdPaste: SendMessageW(w->grid, WM_PASTE, 0, 0); return;
    case kDetailsCmdDelete: SendMessageW(w->grid, WM_CLEAR, 0, 0); return;
    case kDetailsCmdEdit: EditDetailsGrid_BeginEdit(w->grid); return;
    // The point is null when the command came from a key, and the chooser then opens below the
    // current cell.
    case kDetailsCmdChooseTake: EditDetails_ChooseActiveTake(w, point); return;
    case kDetailsCmdStampPlayPosition: StampPlayPosition(w); return;
    case kDetailsCmdOpenInTrimmer:
      // The current row's event, once the trimmer is there to take it.
      if (w->view != kDetailsViewEvents) return;
      // Without an opener the user gets a message instead.
      if (ITrackViewTrimmerOpener* trimmer = TrackView_TrimmerOpener()) {
        int row = -1, column = 0;
        EditDetailsGrid_GetCurrentCell(w->grid, &row, &column);
        if (QZEVENT* e = EventRow(w, row)) trimmer->OpenEvent(e, false);
        return;
      }
      ShowWaitingFor(w, command);
      return;
    case kDetailsCmdSelectInMediaPool: {
      // The media of the selected rows' events (the current row's without a
      // selection), each once, selected in the project media window.
      if (w->view != kDetailsViewEvents) return;
      ITrackViewMediaWindow* pool = TrackView_MediaWindow();
      if (!pool) {
        ShowWaitingFor(w, command);
        return;
      }
      int row = -1, column = 0;
      EditDetailsGrid_GetCurrentCell(w->grid, &row, &column);
      std::vector<QZMEDIA*> media;
      for (int r : TargetRows(w, row)) {
        const QZEVENT* e = EventRow(w, r);
        QZMEDIA* m = e && e->activeTake ? e->activeTake->media : nullptr;
        // Keeps the order of first use and drops repeats: rows with media A, B, A give A, B.
        if (m && std::find(media.begin(), media.end(), m) == media.end()) media.push_back(m);
      }
      const HRESULT hr = pool->SelectMedia(media.data(), static_cast<int>(media.size()), false);
      if (FAILED(hr)) QzErrorHandler_MsgBox(w->window, MB_OK | MB_ICONWARNING, 0, hr, nullptr, 0);
      return;
    }
    default: return;
  }
}

void EditDetails_OnForwardedCommand(EditDetailsWindow* w, UINT command) {
  if (!w) return;
  if (command >= kScriptCommandFirst && command <= kScriptCommandLast) {
    // Script commands belong to the window's command target, or to the root owner when none is
    // set.
    HWND target = w->commandTarget ? w->commandTarget : GetAncestor(w->window, GA_ROOTOWNER);
    // Posted, not sent, so the command runs after the current message has been dealt with.
    if (target) PostMessageW(target, WM_COMMAND, command, 0);
    return;
  }
  // Forwarded commands carry no mouse position.
  EditDetails_OnCommand(w, command, nullptr);
}

// Call once no cell uses the images any more. The pointers are reset, so a second call does
// nothing and a later CheckImage would make them anew.
void EditDetails_ShutdownCheckImages() {
  if (g_checked) DeleteObject(g_checked);
  if (g_unchecked) DeleteObject(g_unchecked);
  g_checked = g_unchecked = nullptr;
}

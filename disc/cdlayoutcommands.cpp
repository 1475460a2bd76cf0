/*
 * Rebuilds the project's CD track list from the timeline, either from its audio events or from its
 * markers. Both commands run the same course: BeginLayout opens the undo step and empties the
 * list, CDLayout_AppendTrack adds regions at its end, and EndLayout closes the step and refreshes
 * the views. Once BeginLayout has succeeded, EndLayout has to run even when an append fails, or
 * the undo step would stay open. The track list belongs to the project and is edited in place.
 */
#include "disc/cdlayoutcommands.h"

#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/cdlayout.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/timelineview.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/details/editdetailscolumns.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr UINT IDS_DISC_CLEAR_CD_LAYOUT = 1636;
constexpr uint32_t kCdLayoutChanged = 0x100;  // change bit of the project's CD layout

// One audio event with its sort keys. The event pointer is borrowed from the project, which keeps
// its events while only the CD list changes.
struct Placed {
  int64_t start, length;
  int trackIndex;
  const QZEVENT* event;
};

struct Range {
  int64_t start, end;
};

// Adds a range, merging it with the ranges it overlaps or touches.
void AddMerged(std::vector<Range>* ranges, Range r) {
  // One pass is enough because the ranges already kept lie apart: growing r over one of them
  // cannot make it reach another that was passed over. With {0,10} and {20,30} in the list, adding
  // {10,20} touches both and leaves {0,30}.
  std::vector<Range> out;
  for (const Range& e : *ranges) {
    if (e.end < r.start || e.start > r.end) {
      out.push_back(e);
    } else {
      r.start = std::min(r.start, e.start);
      r.end = std::max(r.end, e.end);
    }
  }
  out.push_back(r);
  std::sort(out.begin(), out.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  *ranges = out;
}

// Opens the step: the CD list recorded and emptied.
HRESULT BeginLayout(QZPROJECT* project, tQZLIST* list) {
  // Nothing is touched when the step cannot be opened. The list has to be recorded before it is
  // emptied, since undo needs the old tracks.
  HRESULT hr = UndoBegin(project, kUndoOpCdLayout, nullptr);
  if (FAILED(hr)) return hr;
  UndoRecordMarker(project, nullptr, kUndoKindCdMarkers);
  _qzmarker::MarkerListDeleteAll(list);
  return S_OK;
}

// The views of the new list: the Edit Details window's CD track view and, with
// a timeline on the project, its CD bar; `cdRuler` also switches the time
// ruler to CD time, where the tracks read as the disc numbers them.
void ShowLayout(QZPROJECT* project, bool cdRuler) {
  EditDetails_Refresh(project, nullptr, kDetailsViewCdTracks);
  MainTimeline* timeline = MainTimeline_Current;
  // The timeline may be absent or show another project; the Edit Details refresh above does not
  // depend on it.
  if (!timeline || !timeline->ctx || timeline->ctx->project != project) return;
  RefreshFlags_Or(0, kCdLayoutChanged);
  TrackView_RebuildMarkerLists(timeline->ctx);
  if (timeline->ctx->window) TrackView_Invalidate(timeline->ctx, kBandsRulerAndBars);
  if (cdRuler && Timeline_MainWindow)
    SendMessageW(Timeline_MainWindow, WM_COMMAND, CMD_OPTIONS_RULER_FORMAT_CD_TIME, 0);
}

// Closes the step whatever hr says, but marks the project modified only on success. The error from
// building the list takes precedence over one from UndoEnd.
HRESULT EndLayout(QZPROJECT* project, HRESULT hr, bool cdRuler) {
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  const HRESULT ended = UndoEnd(project, FALSE);
  ShowLayout(project, cdRuler);
  if (FAILED(hr)) return hr;
  return FAILED(ended) ? ended : S_OK;
}

}  // namespace

std::wstring CdTrack_NameOfFile(std::wstring name) {
  // The folder goes first so that a dot in a folder's name is not taken for the extension.
  // "C:\v1.2\song.mix.wav" gives "song.mix", while ".wav" stays whole because its only dot is the
  // first character.
  if (const size_t slash = name.find_last_of(L"\\/"); slash != std::wstring::npos) name.erase(0, slash + 1);
  if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

HRESULT CDLayout_AppendTrack(tQZLIST* list, int64_t position, int64_t length, const std::wstring& name) {
  _qzmarker* m = nullptr;
  HRESULT hr = Marker_Create(&m, position, length, QZMARKER_F_REGION, name.empty() ? nullptr : name.c_str(), nullptr);
  if (FAILED(hr)) return hr;
  hr = QzList_InsertList(list, list->count, &m, 1);
  // The list did not take the marker, so it is still owned here.
  if (FAILED(hr)) Marker_Free(m);
  return hr;
}

std::wstring Event_GetCdTrackName(const QZEVENT* event) {
  const QZTAKE* take = event ? event->activeTake : nullptr;
  if (!take) return L"";
  // A take's own name is used as it stands, dots included; only the media's display name loses its
  // extension.
  if (take->name && take->name[0]) return take->name;
  if (!take->media) return L"";
  wchar_t name[MAX_PATH] = {};
  take->media->GetDisplayName(name, MAX_PATH);
  return CdTrack_NameOfFile(name);
}

HRESULT CDLayout_CreateFromEvents(HWND owner, QZPROJECT* project) {
  tQZLIST* list = Project_GetCDTrackList(project);
  if (!project || !list) return QZ_E_NOPROJECT;
  // The question comes before the undo step is opened, so a refusal leaves both the layout and the
  // undo history alone.
  if (list->count > 0 &&
      QzErrorHandler_ShowText(owner, nullptr, QzGetString(nullptr, IDS_DISC_CLEAR_CD_LAYOUT),
                              MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return QZ_E_CANCELLED;
  std::vector<Placed> events;
  const tQZLIST* tracks = Project_GetTrackList(project);
  for (int t = 0; tracks && t < tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, t);
    if (track->type != QZTRACK_AUDIO) continue;
    for (int e = 0; track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      events.push_back({event->start, event->length, t, event});
    }
  }
  // The order decides which event names a track: the earliest, then the longest, then the one on
  // the upper track. Of two events starting at 0, one of 10 s on the third track wins over one of
  // 4 s on the first.
  std::stable_sort(events.begin(), events.end(), [](const Placed& a, const Placed& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.length != b.length) return a.length > b.length;
    return a.trackIndex < b.trackIndex;
  });
  HRESULT hr = BeginLayout(project, list);
  if (FAILED(hr)) return hr;
  // The first stretch starts at 0; touching or overlapping events form one.
  std::vector<Range> stretches;
  // A lead-in from 0 to the first event touches that event and merges with it: an event from 5 s
  // to 20 s gives one stretch from 0 to 20 s. Without events no stretch is made and the layout
  // ends up empty.
  if (!events.empty()) AddMerged(&stretches, {0, events.front().start});
  for (const Placed& p : events) AddMerged(&stretches, {p.start, p.start + p.length});
  size_t next = 0;
  for (const Range& r : stretches) {
    while (next < events.size() && events[next].start < r.start) ++next;
    // Stretches and events are both in order of start, so next only moves forward. For the first
    // stretch, which may begin before its event, this still finds the earliest event.
    const std::wstring name = next < events.size() ? Event_GetCdTrackName(events[next].event) : L"";
    hr = CDLayout_AppendTrack(list, CdLayout_SnapDown(r.start), CdLayout_SnapUp(r.end - r.start), name);
    if (FAILED(hr)) break;
  }
  return EndLayout(project, hr, true);
}

HRESULT CDLayout_CreateFromMarkers(QZPROJECT* project) {
  tQZLIST* list = Project_GetCDTrackList(project);
  const tQZLIST* markers = Project_GetMarkerList(project);
  if (!project || !list) return QZ_E_NOPROJECT;
  HRESULT hr = BeginLayout(project, list);
  if (FAILED(hr)) return hr;
  bool first = true;
  for (int i = 0; markers && i < markers->count && SUCCEEDED(hr); ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(markers, i);
    if (m->flags & QZMARKER_F_REGION) continue;
    // The first track leaves the disc's 2-second pregap on the timeline.
    const int64_t position = first ? std::max(m->position, kCdFirstTrackPregap) : m->position;
    first = false;
    // A track ends where the next entry of the list begins, so the markers must be in time order.
    // In a 300 s project, markers at 10, 60 and 200 s give tracks of 50, 140 and 100 s.
    const int64_t end = i + 1 < markers->count ? (*QzList_Item<_qzmarker*>(markers, i + 1))->position
                                               : Project_GetLength(project);
    // Two markers at one position, or a last marker at the project's end, leave no length and make
    // no track.
    if (end <= position) continue;
    hr = CDLayout_AppendTrack(list, position, end - position, m->name ? m->name : L"");
  }
  return EndLayout(project, hr, false);
}

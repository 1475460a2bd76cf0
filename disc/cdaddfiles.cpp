/*
 * Puts the audio of media files on the timeline and makes audio-CD tracks of it.
 * CD_AddFilesToCDLayout finds the insertion point once, opens an undo step and calls
 * CDLayout_AddFile for one file after another, moving the insertion time on by the length
 * returned. For a file, room is opened on the timeline, the CD tracks behind it are shifted by the
 * same amount, and the audio and its CD track are placed in that room. New CD tracks are appended
 * to the list, so it can be out of order until the command sorts it after the loop.
 */
#include "disc/cdaddfiles.h"

#include <algorithm>
#include <string>

#include "disc/cdlayoutcommands.h"
#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/cdlayout.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/edit/mediaadd.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/timelineview.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/addmedia.h"
#include "timeline/edit/details/editdetailscolumns.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

constexpr UINT IDS_DISC_CD_AUDIO_TRACK = 421;      // the name of a track made for the CD's audio
constexpr uint32_t kCdAddFilesCdLayoutChanged = 0x100;       // change bit of the project's CD layout
constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int64_t kCdAddFilesCdFramesPerSecond = 75;
constexpr int64_t kPastEndSlack = 2 * kUnitsPerSecond;

// A CD frame is 1/75 s, or 133333.3 units, so the multiplication comes first to keep the rounding
// loss below one unit: 150 frames give 20000000 units, which is 2 s.
int64_t GapOfPreferences() {
  return int64_t(g_appPrefs.disc.trackGapFrames) * kUnitsPerSecond / kCdAddFilesCdFramesPerSecond;
}

// The row of the track that takes the CD's audio: the focus track when it is
// an audio track, else the first audio track, else a new one at the end.
HRESULT CdAudioRow(TrackViewContext* ctx, int* row) {
  const int count = TrackView_TrackCount(ctx);
  const QZTRACK* focus = ctx->focusTrack >= 0 ? TrackView_TrackAt(ctx, ctx->focusTrack) : nullptr;
  if (focus && focus->type == QZTRACK_AUDIO) return *row = ctx->focusTrack, S_OK;
  for (int i = 0; i < count; ++i) {
    const QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (track && track->type == QZTRACK_AUDIO) return *row = i, S_OK;
  }
  QZTRACK* track = nullptr;
  // Reached when no row holds audio. The track goes in at index count, which is therefore its row.
  // For the next file of the same command the loop above finds it, so a second one is not made.
  HRESULT hr = Project_AddTrack(&track, ctx->project, QZTRACK_AUDIO, count, QzGetString(nullptr, IDS_DISC_CD_AUDIO_TRACK),
                                FALSE);
  if (FAILED(hr) || !track) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  UndoRecordTrack(ctx->project, track, kUndoKindTrackAdded, 0);
  *row = count;
  return S_OK;
}

// The CD tracks from `time` on move on by `delta`.
void ShiftCdTracks(tQZLIST* list, int64_t time, int64_t delta) {
  for (int i = 0; list && i < list->count; ++i) {
    _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    // A track that starts exactly at the insertion time moves too, while one that merely spans it
    // keeps its place. Lengths do not change.
    if (m->position >= time) m->position += delta;
  }
}

// The list holds pointers, so the arguments point at pointers. Positions are compared rather than
// subtracted, because a 64-bit difference may not fit the int result.
int CompareByPosition(void*, const void* a, const void* b) {
  const _qzmarker* x = *static_cast<_qzmarker* const*>(a);
  const _qzmarker* y = *static_cast<_qzmarker* const*>(b);
  return x->position < y->position ? -1 : x->position > y->position ? 1 : 0;
}

}  // namespace

// Expects the CD tracks sorted by position, since the search stops at the first track whose middle
// is not before the cursor. With tracks at 0-100 s and 102-200 s the middles are 50 s and 151 s: a
// cursor at 120 s gives 100 s, one at 160 s gives 200 s, and one at 30 s gives 0 with firstAtZero
// set.
int64_t CDLayout_FindInsertPoint(const QZPROJECT* project, int64_t cursor, bool* gapBefore, bool* firstAtZero) {
  *gapBefore = *firstAtZero = false;
  const tQZLIST* list = Project_GetCDTrackList(const_cast<QZPROJECT*>(project));
  if (!list || list->count == 0 || cursor > Project_GetLength(const_cast<QZPROJECT*>(project)) + kPastEndSlack)
    return cursor;
  *gapBefore = true;
  bool passed = false;
  int64_t end = 0;
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    // Index markers share the list with the tracks and must not count as an end to insert after.
    if (CdLayout_IsIndexMarker(m)) continue;
    if (m->position + m->length / 2 >= cursor) break;
    passed = true;
    end = m->position + m->length;
  }
  if (passed) return end;
  *gapBefore = false;
  *firstAtZero = (*QzList_Item<_qzmarker*>(list, 0))->position == 0;
  return 0;
}

// Lays out the gap before, the audio and the gap after from the snapped time. At 200 s, with a 2 s
// gap before and 180 s of audio, 182 s are opened, the audio and its CD track start at 202 s and
// *length is 182 s. A failure after the time was opened is not taken back here; that is left to
// the caller's undo step.
HRESULT CDLayout_AddFile(TrackViewContext* ctx, const CdLayoutFile& file, int64_t time, int64_t* length, bool gapBefore,
                         bool gapAfter) {
  *length = 0;
  if (!ctx || !ctx->project || !file.path) return E_POINTER;
  QZPROJECT* project = ctx->project;
  const int64_t gap = GapOfPreferences();
  const int64_t before = gapBefore ? gap : 0, after = gapAfter ? gap : 0;
  const int64_t t = CdLayout_SnapUp(time);
  QZMEDIA* media = nullptr;
  HRESULT hr = Media_AddFileToList(file.path, project, &media);
  if (FAILED(hr)) return hr;
  if (!media) media = Media_FindInList(project, file.path);
  const MediaStream* audio = media ? media->FindStream(kMediaStreamAudio) : nullptr;
  // Nothing has been moved on the timeline yet, so leaving here opens no empty room.
  if (!audio || audio->length <= 0) return S_FALSE;
  int64_t offset = 0, span = audio->length;
  if (file.ranged) {
    offset = std::clamp<int64_t>(file.offset, 0, audio->length);
    // The range is cut to the audio there is: with 100 s of audio, an offset of 80 s and a length
    // of 50 s leave 20 s. An offset at or past the end leaves nothing and is refused.
    span = std::clamp<int64_t>(file.length, 0, audio->length - offset);
    if (span <= 0) return E_INVALIDARG;
  }
  // The room and the CD track use the snapped length, while the media is added with the exact
  // span.
  const int64_t s = CdLayout_SnapUp(span);
  int row = 0;
  hr = CdAudioRow(ctx, &row);
  if (FAILED(hr)) return hr;
  // Time opens on every track; the CD tracks from the insertion point move with it.
  TrackView_InsertTime(ctx, 0, t, s + after + before, 1);
  ShiftCdTracks(Project_GetCDTrackList(project), t, s + after + before);
  int64_t longest = 0;
  hr = tvDropAddMedia(ctx, media, nullptr, &longest, offset, span, t + before, row, kAddStreamAudio, 0.0, FALSE);
  // A success code other than S_OK becomes E_FAIL: the time is already open, so the caller must
  // stop instead of taking the file as skipped.
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  wchar_t name[MAX_PATH] = {};
  media->GetDisplayName(name, MAX_PATH);
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = CDLayout_AppendTrack(Project_GetCDTrackList(project), t + before, s, CdTrack_NameOfFile(name));
  }
  if (FAILED(hr)) return hr;
  *length = s + before;
  return S_OK;
}

HRESULT CD_AddFilesToCDLayout(const std::vector<CdLayoutFile>& files) {
  MainTimeline* timeline = MainTimeline_Current;
  if (!timeline || !timeline->ctx || !timeline->ctx->project) return 1;
  TrackViewContext* ctx = timeline->ctx;
  QZPROJECT* project = ctx->project;
  tQZLIST* list = Project_GetCDTrackList(project);
  if (!list) return QZ_E_NOPROJECT;
  int64_t cursor = 0, selection = 0;
  TrackView_GetSelection(ctx, &cursor, &selection);
  bool gapBefore = false, gapAfter = false;
  // firstAtZero becomes the first file's gap after: a track that stood at 0 had no gap before it
  // and needs one once something is put in front.
  int64_t time = CDLayout_FindInsertPoint(project, cursor, &gapBefore, &gapAfter);
  HRESULT hr = UndoBegin(project, kUndoOpAddCdTracks, L"CD_AddFilesToCDLayout");
  if (FAILED(hr)) return hr;
  // Recorded before the loop, while the media pool, the event groups and the CD markers are still
  // as an undo has to restore them.
  UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
  UndoRecordEventGroups(project);
  UndoRecordMarker(project, nullptr, kUndoKindCdMarkers);
  bool added = false;
  for (const CdLayoutFile& file : files) {
    int64_t length = 0;
    hr = CDLayout_AddFile(ctx, file, time, &length, gapBefore, gapAfter);
    // Leaves the loop and not the function, because UndoEnd must still close the step.
    if (FAILED(hr)) break;
    added = added || hr == S_OK;
    // Snaps as CDLayout_AddFile did, so that time is the end of the track just placed. A gap after
    // is not part of length: the next file goes in ahead of that gap with its own gap in front,
    // and the old one still separates the last new track from the first old one.
    time = CdLayout_SnapUp(time) + length;
    gapBefore = true, gapAfter = false;
  }
  // The last file may have been skipped with S_FALSE, which is no special result for the whole
  // command.
  if (SUCCEEDED(hr)) hr = S_OK;
  if (added) {
    QzList_Sort(list, nullptr, &CompareByPosition);
    UndoMarkModified(project);
    RefreshFlags_Or(0, kCdAddFilesCdLayoutChanged);
    EditDetails_Refresh(project, nullptr, kDetailsViewCdTracks);
    if (time + kTimelineTail > TrackView_GetTimelineLengthOf(ctx)) TrackView_SetTimelineLength(ctx, time + kTimelineTail);
    // With the cursor at the end of the last new track, running the command again continues behind
    // it.
    TrackView_SetCursorAndSelection(ctx, time, 0, 0);
    TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
    MainTimeline_InvalidateEvents(ctx);
    if (Timeline_MainWindow) SendMessageW(Timeline_MainWindow, WM_COMMAND, CMD_OPTIONS_RULER_FORMAT_CD_TIME, 0);
  }
  // A failure before any file went in takes back what the failing file had
  // changed already (the time it opened, the CD tracks it moved, a new track);
  // after one did, the earlier files stay as one step the user can undo.
  const bool rollback = FAILED(hr) && !added;
  UndoEnd(project, rollback);
  if (rollback) {
    TrackView_SyncSelectedEvents(ctx);
    MainTimeline_InvalidateEvents(ctx);
  }
  return hr;
}

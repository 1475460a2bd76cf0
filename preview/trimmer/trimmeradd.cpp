/*
 * Turns the media range chosen in the trimmer into events on the main timeline, or into clipboard
 * content. Trimmer_GetAddStates tells which of three adds the two selections and cursors allow;
 * Trimmer_AddToTimeline asks it first, then works out the media range, the position and the
 * ripple. Placing goes through take descriptors and the pane's paste list, or through
 * AddByMediaDrop for media with extra streams or channels. Trimmer_DropOnTimeline uses the paste
 * list at a mouse position instead of a cursor.
 */
#include "preview/trimmer/trimmeradd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/edit/mediaadd.h"
#include "model/services/mediabins.h"
#include "model/mixersync/surroundprompt.h"
#include "model/services/undorecorder.h"
#include "model/core/track.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerplayback.h"
#include "timeline/edit/addmedia.h"
#include "timeline/edit/clipboard/clipboardmedia.h"
#include "timeline/edit/clipboard/pasteplace.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/clipboard/eventclipboardmedia.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"

namespace {

constexpr int kTrimmerAddAudioType = 2;
constexpr int kTrimmerAddVideoType = 3;

TrackViewContext* MainStrip() { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }

bool ModeTakes(int32_t mode, int type) {
  return mode == kTrimmerStreamsBoth || (mode == kTrimmerStreamsVideo && type == kTrimmerAddVideoType) ||
         (mode == kTrimmerStreamsAudio && type == kTrimmerAddAudioType);
}

bool IsStill(const TrimmerPane* pane) {
  MediaStream* video = nullptr;
  Trimmer_GetRowStreams(pane, nullptr, &video);
  // A still is a video stream with frame rate 0 in media without audio; such media has no length
  // of its own, so the adds give it one.
  return video && video->frameRate == 0.0 && !(pane->area.contentFlags & kTrimmerHasAudio);
}

// With the legacy paths off a project keeps its media in its own folder, so
// that media is added only once the project has been saved and has one: an
// untitled project takes nothing from the trimmer (as File > Import Media
// is greyed for it).
bool WaitsForProjectFolder(const QZPROJECT* project) {
  return !g_appPrefs.editing.legacyPathBehavior && project && Project_IsUntitled(project);
}

// The trimmer's own length offered from its cursor: the strip's length.
int64_t StripLength(const TrimmerPane* pane) { return TrackView_GetTimelineLengthOf(pane->ctx); }

void FindName(const TrimmerPane* pane, int64_t start, int64_t length, wchar_t* name) {
  name[0] = 0;
  // The 260 is the size of TrimmerDescriptor::name; a smaller buffer must not be passed. Without
  // media the name stays empty.
  if (pane->area.media) pane->area.media->FindRegionName(start, length, name, 260, FALSE);
}

// Audio with more channels than the project plays offers the switch to 5.1,
// once a project, inside the add's undo step (opened around the placing,
// which joins it).
class SurroundOffer {
 public:
  SurroundOffer(QZPROJECT* project, QZMEDIA* media, uint32_t built, int undoCode) {
    // Each early return leaves project_ null, so the destructor closes an undo step only when this
    // constructor opened one.
    if (!project || !(built & kTrimmerKindAudio) || Project_WasSurroundPromptAnswered(project) ||
        !Media_HasMultichannelAudio(media, project))
      return;
    if (FAILED(UndoBegin(project, undoCode, nullptr))) return;
    project_ = project;
    // Only a prompt that returns true marks the project as modified.
    if (Project_PromptSwitchToSurround(project)) UndoMarkModified(project);
  }
  ~SurroundOffer() {
    if (project_) UndoEnd(project_, FALSE);
  }
  SurroundOffer(const SurroundOffer&) = delete;
  SurroundOffer& operator=(const SurroundOffer&) = delete;

 private:
  QZPROJECT* project_ = nullptr;
};

// Whether an add goes through the timeline's media drop: with every stream
// and channel asked for, media with several streams of a kind or more
// channels than the project plays get an event for each stream (and channel
// group), which the paste of one take per kind cannot give.
bool AddsByMediaDrop(QZMEDIA* media, QZPROJECT* project) {
  // With the switch for all streams off, the paste list way is taken whatever the media holds.
  if (!g_trimmerSettings.useAllStreams || !media || !project) return false;
  return media->CountStreamsOfType(kMediaStreamVideo) > 1 || media->CountStreamsOfType(kMediaStreamAudio) > 1 ||
         Media_HasMultichannelAudio(media, project);
}

// The range of an add's placement on the main timeline.
struct AddPlacement {
  // An add's ripple length is 0 when later events are to stay where they are.
  int64_t source, length;  // in the media
  int64_t at;              // on the timeline
  int64_t rippleStart, rippleLength;
  double rate;
  BOOL overwrite;
};

// The media drop way of an add, in one undo step: the media entered into the
// project's list, its streams of the kinds the stream mode takes placed from
// the focus track, the ripple. On failure nothing stays (nor the media in
// the list, when the add entered it).
HRESULT AddByMediaDrop(TrimmerPane* pane, TrackViewContext* main, int undoCode, const AddPlacement& place) {
  uint32_t kinds = 0;
  // Only the kinds are needed here, because the drop picks streams by kind and not by the bits of
  // the mask.
  Trimmer_GetStreamMask(pane, &kinds);
  const uint32_t filter =
      ((kinds & kTrimmerKindAudio) ? kAddStreamAudio : 0u) | ((kinds & kTrimmerKindVideo) ? kAddStreamVideo : 0u);
  // Leaves before the lock and the undo step are taken, so there is nothing to unwind.
  if (!filter) return S_FALSE;
  QZPROJECT* project = main->project;
  const wchar_t* path = pane->area.media->path;
  // Declared before the undo step opens, so the lock is still held when the step is closed and
  // when the media is removed from the list below.
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoBegin(project, undoCode, nullptr);
  if (FAILED(hr)) return hr;
  // Must be asked before Media_AddFileToList, since afterwards the path would be found either way
  // and the clean-up could not tell whose entry it is.
  const bool listed = Media_FindInList(project, path) != nullptr;
  hr = Media_AddFileToList(path, project, nullptr);
  // The events are made from the record in the project's list, looked up by path, and not from the
  // pane's own pointer.
  QZMEDIA* media = SUCCEEDED(hr) ? Media_FindInList(project, path) : nullptr;
  // Copied now because the removal below runs after UndoEnd and then needs only the id.
  const int32_t mediaId = media ? media->id : 0;
  tQZLIST* made = nullptr;
  if (SUCCEEDED(hr)) hr = media ? QzList_CreateEx(&made, sizeof(QZEVENT*), 8, 8, 0) : E_FAIL;
  int64_t longest = 0;
  if (SUCCEEDED(hr))
    hr = tvDropAddMedia(main, media, made, &longest, place.source, place.length, place.at,
                        std::max(main->focusTrack, 0), filter, place.rate, place.overwrite);
  // S_FALSE counts as nothing placed: only S_OK ripples and keeps the undo step.
  if (hr == S_OK) {
    TrackView_RippleAfterAdd(project, made, place.rippleStart, place.rippleLength);
    UndoMarkModified(project);
  }
  UndoEnd(project, hr != S_OK);
  if (made) QzList_Destroy(made);
  // Media that was in the list before this add stays there, as other events may use it.
  if (hr != S_OK && media && !listed) MediaBins_RemoveMedia(project, mediaId);
  return FAILED(hr) ? hr : hr == S_OK ? S_OK : S_FALSE;
}

}  // namespace

// Bit n of the result stands for stream n of the media. With streams video, audio, audio and an
// audio row on the first audio stream, the row gives 0b010, or 0b110 when all streams are used.
// `kinds` is set only for rows whose stream exists, and is zeroed even on the early return.
uint32_t Trimmer_GetStreamMask(const TrimmerPane* pane, uint32_t* kinds) {
  uint32_t mask = 0, k = 0;
  if (kinds) *kinds = 0;
  if (!pane || !pane->area.media) return 0;
  QZMEDIA* media = pane->area.media;
  for (int i = 0; i < pane->area.rowCount; ++i) {
    const TrimmerRow& row = pane->area.rows[i];
    if (!row.track || !ModeTakes(pane->area.streamMode, row.track->type)) continue;
    MediaStream* stream = media->GetStreamOfType(row.track->type, row.streamIndex);
    if (!stream) continue;
    const int count = media->streamCount;
    // The mask has 32 bits, so streams from index 32 on cannot be named in it.
    for (int n = 0; n < count && n < 32; ++n) {
      MediaStream* s = media->GetStream(n);
      if (!s) continue;
      if (g_trimmerSettings.useAllStreams ? s->type == row.track->type : s == stream) mask |= 1u << n;
    }
    k |= row.track->type == kTrimmerAddAudioType ? kTrimmerKindAudio : kTrimmerKindVideo;
  }
  if (kinds) *kinds = k;
  return mask;
}

// Fills only the descriptors whose kind is shown and whose pointer is given. A take's name points
// into the same descriptor's buffer, so a descriptor must outlive the use of its take and must not
// be copied to another place.
uint32_t Trimmer_BuildTakeDescriptors(const TrimmerPane* pane, int64_t start, int64_t length, double rate,
                                      TrimmerDescriptor* audio, TrimmerDescriptor* video) {
  uint32_t kinds = 0, built = 0;
  Trimmer_GetStreamMask(pane, &kinds);
  // The take's offset is counted at the stretched speed: a start of 300 at rate 2.0 becomes 150.
  // The length is passed through unchanged.
  if (rate != 1.0 && rate > 0) start = std::llround(static_cast<double>(start) / rate);
  if ((kinds & kTrimmerKindAudio) && pane->area.takeTemplate.media && audio) {
    // With two rows the audio is the second; alone it is row 0.
    const int row = pane->area.rowCount == 2 ? 1 : 0;
    // Audio starts from the pane's template, so the fields not set below carry over from it; the
    // video take starts from zero instead.
    audio->take = pane->area.takeTemplate;
    audio->take.offset = start;
    audio->take.length = length;
    audio->take.streamIndex = pane->area.rows[row].streamIndex;
    audio->take.firstChannel = pane->area.rows[row].firstChannel;
    audio->take.channelCount = pane->area.rows[row].channelCount;
    FindName(pane, start, length, audio->name);
    audio->take.name = audio->name[0] ? audio->name : nullptr;
    built |= kTrimmerKindAudio;
  }
  if ((kinds & kTrimmerKindVideo) && video) {
    video->take = QZTAKE{};
    video->take.tag = QZTAKE_TAG;
    video->take.media = pane->area.media;
    video->take.offset = start;
    video->take.length = length;
    video->take.streamIndex = pane->area.rows[0].streamIndex;
    FindName(pane, start, length, video->name);
    video->take.name = video->name[0] ? video->name : nullptr;
    built |= kTrimmerKindVideo;
  }
  return built;
}

// The longest stream among the rows the stream mode takes, or 0 without media;
// Trimmer_AddToTimeline uses it to bound a range that starts at the cursor.
int64_t Trimmer_GetMediaEnd(const TrimmerPane* pane) {
  if (!pane || !pane->area.media) return 0;
  int64_t end = 0;
  for (int i = 0; i < pane->area.rowCount; ++i) {
    const TrimmerRow& row = pane->area.rows[i];
    if (!row.track || !ModeTakes(pane->area.streamMode, row.track->type)) continue;
    const MediaStream* s = pane->area.media->GetStreamOfType(row.track->type, row.streamIndex);
    if (!s) continue;
    // A still video stream counts with the project's default event length in place of its own.
    const int64_t length = s->type == kTrimmerAddVideoType && s->frameRate == 0.0
                               ? Project_GetDefaultEventLength(App_CurrentProject)
                               : s->length;
    end = std::max(end, length);
  }
  return end;
}

// Copies at rate 1.0. An empty range, no main timeline or no matching stream fails before the
// clipboard is touched.
HRESULT Trimmer_CopySelection(TrimmerPane* pane, int64_t start, int64_t length) {
  if (!pane || length == 0 || !pane->area.media) return E_FAIL;
  TrackViewContext* main = MainStrip();
  if (!main) return E_FAIL;
  TrimmerDescriptor audio{}, video{};
  const uint32_t built = Trimmer_BuildTakeDescriptors(pane, start, length, 1.0, &audio, &video);
  if (!built) return E_FAIL;
  return EventClipboard_CopyMedia(main, (built & kTrimmerKindVideo) ? &video.take : nullptr,
                                  (built & kTrimmerKindAudio) ? &audio.take : nullptr);
}

// The media selection (Ms, Ml) and the timeline selection (Ts, Tl) decide between them: with at
// most one of them the adds from and up to the cursor may apply, with both only fit to fill does.
// `states` is written on refusal too, with all three false.
bool Trimmer_GetAddStates(const TrimmerPane* pane, TrimmerAddStates* states) {
  TrimmerAddStates s{};
  TrackViewContext* main = MainStrip();
  if (pane && main && pane->area.rowCount > 0 && pane->area.media && !WaitsForProjectFolder(main->project)) {
    const TrackViewContext* ctx = pane->ctx;
    int64_t Ms = 0, Ml = 0, Ts = 0, Tl = 0;
    TrackView_GetSelection(ctx, &Ms, &Ml);
    TrackView_GetSelection(main, &Ts, &Tl);
    const int64_t Mc = ctx->cursor;
    // The timeline's edit point is its cursor, or the start of its selection when there is one.
    const int64_t Tc = Tl == 0 ? main->cursor : Ts;
    const int64_t E = Trimmer_GetMediaEnd(pane);
    // A still borrows the length of the timeline's selection, which leads to the fit to fill case
    // below.
    if (IsStill(pane) && Tl > 0) Ml = Tl;
    if (Ml == 0 && Tl == 0) {
      // While a loop region plays, that region is what would be added; otherwise it is the rest of
      // the strip after the cursor.
      const int64_t rest = pane->playing && pane->ctx->loopLength > 0 ? pane->ctx->loopLength : StripLength(pane) - Mc;
      s.fromCursor = rest > 0;
    } else if (Ml > 0 && Tl == 0) {
      s.fromCursor = true;
      // At timeline position 0 there is no room to place anything before the cursor.
      s.upToCursor = Tc > 0;
    } else if (Ml == 0 && Tl > 0) {
      s.fromCursor = Mc < E;
      s.upToCursor = Mc > 0;
    } else {
      s.fitToFill = true;
    }
  }
  if (states) *states = s;
  return s.fromCursor || s.upToCursor || s.fitToFill;
}

// Repeats the case split of Trimmer_GetAddStates with real numbers, so a change to one has to be
// made in the other as well.
HRESULT Trimmer_AddToTimeline(TrimmerPane* pane, UINT command) {
  TrimmerAddStates states{};
  // A true result also proves that the pane, its media and the main strip exist, which the code
  // below relies on.
  if (!Trimmer_GetAddStates(pane, &states)) return S_FALSE;
  const bool fromCursor = command == CMD_EDIT_TRIMMER_CUT_FROM_CURSOR;
  const bool upToCursor = command == CMD_EDIT_TRIMMER_CUT_TO_CURSOR;
  const bool fit = command == CMD_EDIT_TRIMMER_FIT_TO_FILL;
  if ((fromCursor && !states.fromCursor) || (upToCursor && !states.upToCursor) || (fit && !states.fitToFill) ||
      (!fromCursor && !upToCursor && !fit))
    return S_FALSE;
  TrackViewContext* main = MainStrip();
  const TrackViewContext* ctx = pane->ctx;
  int64_t Ms = 0, Ml = 0, Ts = 0, Tl = 0;
  TrackView_GetSelection(ctx, &Ms, &Ml);
  TrackView_GetSelection(main, &Ts, &Tl);
  const int64_t Mc = ctx->cursor;
  const int64_t Tc = Tl == 0 ? main->cursor : Ts;
  const int64_t E = Trimmer_GetMediaEnd(pane);
  // src and len are the range in the media, P is its place on the timeline, R and D are where the
  // ripple starts and how long it is.
  int64_t src = 0, len = 0, P = 0, R = 0, D = 0;
  double rate = 1.0;
  int undoCode = kUndoTrimmerFromCursor;
  if (fromCursor) {
    if (Ml > 0) {
      src = Ms, len = Ml, P = Tc, R = Tc, D = len;
    } else if (Tl > 0) {
      // The media's end or the timeline selection limits the length, whichever comes first: cursor
      // 100, end 130 and a selection of 50 give 30, placed at the selection's start.
      src = Mc, len = std::min(E - Mc, Tl), P = Ts, R = Ts, D = Tl;
    } else {
      if (pane->playing && ctx->loopLength > 0) src = ctx->loopStart, len = ctx->loopLength;
      else src = Mc, len = StripLength(pane) - Mc;
      P = Tc, R = Tc, D = len;
    }
  } else if (upToCursor) {
    undoCode = kUndoTrimmerUpToCursor;
    if (Ml > 0) {
      // The range ends at the timeline cursor and loses its head when there is too little room. A
      // selection of 40 from 100 with the cursor at 30 gives len 30, src 110, P 0.
      len = std::min(Ml, Tc), src = Ms + Ml - len, P = Tc - len, R = P, D = len;
    } else {
      // The range ends at the selection's end. Media cursor 20 and a selection of 50 from 200 give
      // len 20, src 0 and P 230.
      len = std::min(Mc, Tl), src = Mc - len, P = len < Tl ? Ts + Tl - len : Ts, R = Ts, D = Tl;
    }
  } else {
    undoCode = kUndoTrimmerFitToFill;
    src = Ms, len = Ml, P = Ts, R = Ts, D = Tl;
    // Media length over timeline length: 400 put into 200 plays at rate 2.0.
    rate = Tl != 0 ? static_cast<double>(Ml) / static_cast<double>(Tl) : 0.0;
    // A still has no speed to change, so it takes the selection's length at rate 1.0 and skips the
    // limits on the rate.
    if (IsStill(pane)) {
      rate = 1.0;
      len = Tl;
    } else if (rate < kFitRateMin || rate > kFitRateMax) {
      QzErrorHandler_ShowText(pane->window, QzGetString(nullptr, kIdsFitRateCaption),
                              QzGetString(nullptr, kIdsFitRateText), MB_ICONINFORMATION);
      return S_FALSE;
    }
  }
  // Also catches a media cursor at or past the media's end, where len came out zero or negative.
  if (P < 0 || len <= 0) return S_FALSE;
  // Nothing ripples when overwriting or when a timeline selection already sets the space to fill.
  if (g_trimmerSettings.overwrite || Tl > 0) D = 0;
  const BOOL overwrite = g_trimmerSettings.overwrite ? TRUE : FALSE;
  if (AddsByMediaDrop(pane->area.media, main->project))
    return AddByMediaDrop(pane, main, undoCode, AddPlacement{src, len, P, R, D, rate, overwrite});
  TrimmerDescriptor audio{}, video{};
  const uint32_t built = Trimmer_BuildTakeDescriptors(pane, src, len, rate, &audio, &video);
  if (!built || !pane->area.pasteList) return S_FALSE;
  HRESULT hr = EventClipboard_SetFromMedia(pane->area.pasteList, (built & kTrimmerKindAudio) ? &audio.take : nullptr,
                                           (built & kTrimmerKindVideo) ? &video.take : nullptr, rate,
                                           g_appPrefs.editing.splitStereoIntoMono ? TRUE : FALSE);
  if (SUCCEEDED(hr)) {
    // Its undo step has to be open before the placing and close after it, so the offer and the
    // events undo together; the block's end closes it.
    SurroundOffer offer(main->project, pane->area.media, built, undoCode);
    hr = TrackView_PlaceItemsAt(main, pane->area.pasteList, undoCode, P, R, D, R + D, overwrite);
  }
  // The pane's paste list is used again by later adds and drops, so it is emptied on success and
  // failure alike.
  EventClipboard_Clear(pane->area.pasteList);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT Trimmer_DropOnTimeline(TrimmerPane* pane, POINT screen) {
  TrackViewContext* main = MainStrip();
  if (!pane || !pane->area.media || !main || !main->window || !pane->area.pasteList) return S_FALSE;
  POINT p = screen;
  ScreenToClient(main->window, &p);
  const TrackViewPane* area = main->panes[kPaneEventArea];
  // The left and top edges belong to the event area, the right and bottom ones do not.
  if (!area || p.x < area->rect.left || p.x >= area->rect.left + area->width || p.y < area->rect.top ||
      p.y >= area->rect.top + area->height)
    return S_FALSE;
  const int track = TrackView_TrackIndexAtY(main, p.y);
  if (track < 0) return S_FALSE;
  int64_t start = 0, length = 0;
  TrackView_GetSelection(pane->ctx, &start, &length);
  if (length == 0) start = 0, length = Trimmer_MediaLength(pane);  // no selection: the whole file
  if (length <= 0) return S_FALSE;
  // Clamped after quantizing, so rounding to a frame cannot put the drop before the start of the
  // timeline.
  const int64_t at = std::max<int64_t>(0, TrackView_QuantizeToFrame(main, TrackView_XToTime(main, p.x)));
  TrimmerDescriptor audio{}, video{};
  const uint32_t built = Trimmer_BuildTakeDescriptors(pane, start, length, 1.0, &audio, &video);
  if (!built) return S_FALSE;
  HRESULT hr = EventClipboard_SetFromMedia(pane->area.pasteList, (built & kTrimmerKindAudio) ? &audio.take : nullptr,
                                           (built & kTrimmerKindVideo) ? &video.take : nullptr, 1.0,
                                           g_appPrefs.editing.splitStereoIntoMono ? TRUE : FALSE);
  if (SUCCEEDED(hr)) {
    // The track under the point takes the first row of the clip, as the focus track does for an add.
    TrackView_SetFocusTrack(main, track, kFocusSelectAlone);
    const BOOL overwrite = g_trimmerSettings.overwrite ? TRUE : FALSE;
    // As in Trimmer_AddToTimeline, the offer must live around the placing to share its undo step.
    SurroundOffer offer(main->project, pane->area.media, built, kUndoOpDrop);
    // A drop of length 30 at time 100 ripples by 30 from 100; overwriting passes 0 and moves
    // nothing.
    hr = TrackView_PlaceItemsAt(main, pane->area.pasteList, kUndoOpDrop, at, at, overwrite ? 0 : length, at + length,
                                overwrite);
  }
  EventClipboard_Clear(pane->area.pasteList);
  return FAILED(hr) ? hr : S_OK;
}

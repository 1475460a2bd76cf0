/*
 * Carries markers between a media's file and the trimmer's strip, and makes subclips or calls
 * external editors from what the strip shows. Reading fills the strip's marker list; edits set the
 * changed flags on the pane and the history entry; saving writes the list to the file, clears both
 * flags and reads the file again. A subclip has no file of its own to write, so its markers and
 * ranges are first converted to the times of its source. Saving also stops playback and closes the
 * file's readers, and has to bring them back on failure as well as on success.
 */
#include "preview/trimmer/trimmermarkers.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/maths/samplestime.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/audio/qzaudiopeak.h"
#include "kernel/fileio/qzmetawriter.h"
#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/medianames.h"
#include "media/mediaopen.h"
#include "media/mediapeaks.h"
#include "model/core/projectlock.h"
#include "model/edit/mediaadd.h"
#include "model/mixer/transportsuspension.h"
#include "model/services/mediabins.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/services/videocache.h"
#include "preview/trimmer/subclipdialog.h"
#include "preview/trimmer/trimmerplayback.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "media/mediamarkers.h"
#include "media/mediarecord.h"
#include "model/core/markers.h"
#include "model/edit/mediaops.h"
#include "preview/trimmer/trimmercommands.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int kTrimmerMarkersAudioType = 2;
constexpr int kTrimmerMarkersVideoType = 3;
constexpr int kMarkerListGrowth = 16;
// A success code other than S_OK: callers must compare with S_OK to know that a subclip exists.
constexpr HRESULT kNothingMade = 1;

enum : UINT {
  kIdsMarkersPeaksBuilding = 17352,
  kErrorContextSaveMarkers = 23,  // the error box's operation: saving the media's markers
  kIdsSubclipReversedSuffix = 1990,
  kIdsMarkersOffline = 17361,
  kIdsMarkersNotWritable = 17360,
  kIdsAudioEditorOffline = 17363,
  kIdsAudioEditorNoAudio = 17362,
  kIdsImageEditorOffline = 1988,
  kIdsImageEditorNoVideo = 1989,
};

void Warn(TrimmerPane* pane, UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  QzErrorHandler_ShowText(pane->window, nullptr, text, MB_OK | MB_ICONWARNING);
}

// Null counts as not offline, so callers test for a missing media separately.
bool Offline(const QZMEDIA* media) { return media && (media->flags & QZMEDIA_F_OFFLINE); }

}  // namespace

void TrimmerMarkers_Read(TrimmerPane* pane) {
  if (!pane) return;
  TrackViewContext* ctx = pane->ctx;
  // The list is created on first use and then reused, emptied before each read.
  if (!ctx->markerList &&
      FAILED(QzList_CreateEx(&ctx->markerList, sizeof(_qzmarker*), 0, kMarkerListGrowth, QZLIST_F_ZEROED)))
    return;
  // Emptied before the media is looked at, so an offline or unreadable one leaves the strip
  // without markers instead of with those of the media before it.
  _qzmarker::MarkerListDeleteAll(ctx->markerList);
  pane->area.markersChanged = 0;
  // The bar, its snap points and the ruler's marker lines follow the list as read.
  struct Rebuild {
    TrackViewContext* ctx;
    // Being a destructor, this runs at each return below, so what is derived from the list does
    // not keep the markers just deleted.
    ~Rebuild() { TrackView_RebuildMarkerLists(ctx); }
  } const rebuild{ctx};
  QZMEDIA* media = pane->area.media;
  if (!media || Offline(media)) return;
  MediaMarkerList read;
  if (FAILED(media->ReadMediaMarkers(&read, FALSE))) return;
  for (const MediaMarkerEntry& entry : read) {
    _qzmarker* marker = nullptr;
    if (FAILED(Marker_Create(&marker, entry.position, entry.region ? entry.length : 0,
                             entry.region ? QZMARKER_F_REGION : 0, entry.name.empty() ? nullptr : entry.name.c_str(),
                             entry.comment.empty() ? nullptr : entry.comment.c_str())))
      break;
    marker->number = entry.number;
    if (FAILED(QzList_InsertList(ctx->markerList, ctx->markerList->count, &marker, 1))) {
      // The list did not take the marker, so it is freed here. Those inserted before it stay.
      Marker_Free(marker);
      break;
    }
  }
}

// TRUE with an empty list means that the media is shown and has no markers; FALSE means that the
// strip cannot answer for it.
BOOL TrimmerMarkers_ShownOf(const QZMEDIA* media, MediaMarkerList* list) {
  const TrimmerPane* pane = Trimmer_GetPane();
  // Only the media loaded in the pane is answered for, compared by address.
  if (!pane || !media || !list || pane->area.media != media || !pane->window) return FALSE;
  // The strip's list belongs to the pane's thread: other threads read the file.
  if (GetWindowThreadProcessId(pane->window, nullptr) != GetCurrentThreadId()) return FALSE;
  list->clear();
  const tQZLIST* markers = pane->ctx->markerList;
  try {
    for (int i = 0; markers && i < markers->count; ++i) {
      const _qzmarker* m = *QzList_Item<_qzmarker*>(const_cast<tQZLIST*>(markers), i);
      if (!m) continue;
      MediaMarkerEntry entry;
      entry.region = (m->flags & QZMARKER_F_REGION) != 0;
      entry.position = m->position;
      entry.length = entry.region ? m->length : 0;
      entry.number = m->number;
      if (m->name) entry.name = m->name;
      if (m->comment) entry.comment = m->comment;
      list->push_back(std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    // A list filled only in part is not handed out.
    list->clear();
    return FALSE;
  }
  // The strip's list need not be in time order. The stable sort keeps markers at one position in
  // their list order.
  std::stable_sort(list->begin(), list->end(),
                   [](const MediaMarkerEntry& a, const MediaMarkerEntry& b) { return a.position < b.position; });
  return TRUE;
}

// A marker is copied only if it has all the bits of withFlags; zero lets every marker through. A
// null pane gives an empty result.
std::vector<QzStoredMarker> TrimmerMarkers_Copy(const TrimmerPane* pane, uint16_t withFlags) {
  std::vector<QzStoredMarker> out;
  const tQZLIST* list = pane ? pane->ctx->markerList : nullptr;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(const_cast<tQZLIST*>(list), i);
    if (!m || (m->flags & withFlags) != withFlags) continue;
    const bool region = (m->flags & QZMARKER_F_REGION) != 0;
    out.push_back({m->position, region ? m->length : 0, region, m->name ? m->name : L""});
  }
  return out;
}

// S and L are the subclip's start and length within the source. Source markers inside that range
// give way to the trimmer's, which are moved to source times, and the result is sorted by
// position.
HRESULT Trimmer_MergeMarkersIntoSource(QZMEDIA* source, const std::vector<QzStoredMarker>& trimmer, int64_t S,
                                       int64_t L, BOOL reversed, std::vector<QzStoredMarker>* merged) {
  if (!merged) return E_POINTER;
  merged->clear();
  if (!source || Offline(source)) return E_FAIL;
  MediaMarkerList read;
  HRESULT hr = source->ReadMediaMarkers(&read, FALSE);
  if (FAILED(hr) && hr != E_FAIL) return hr;  // E_FAIL: no reader metadata, an empty list
  // The end is exclusive: with S 100 and L 50, a marker at 100 is replaced and one at 150 is kept.
  auto inside = [&](int64_t t) { return t >= S && t < S + L; };
  for (const MediaMarkerEntry& e : read) {
    if (!e.region && inside(e.position)) continue;
    // A region is dropped only if its start and its end both pass the test, so one that reaches in
    // from outside survives.
    if (e.region && inside(e.position) && inside(e.position + e.length)) continue;
    merged->push_back({e.position, e.region ? e.length : 0, e.region, e.name});
  }
  // Taken by value, so the conversion leaves the caller's markers as they were.
  for (QzStoredMarker m : trimmer) {
    if (!reversed) {
      m.position = S + m.position;
    } else {
      // Reversed time runs back from the end. With S 100 and L 50, position 10 becomes 100 + 50 -
      // 10 - 1 = 139.
      m.position = S + L - m.position - 1;
      // Reversal swaps a region's ends, so its start is what was its end: with length 5, the 139
      // above becomes 134.
      if (m.region) m.position -= m.length;
    }
    merged->push_back(std::move(m));
  }
  std::stable_sort(merged->begin(), merged->end(),
                   [](const QzStoredMarker& a, const QzStoredMarker& b) { return a.position < b.position; });
  return S_OK;
}

bool Trimmer_CanSaveMarkers(const TrimmerPane* pane) {
  if (!pane || !pane->area.media || Offline(pane->area.media)) return false;
  QZMEDIA* target = pane->area.media;
  // For a subclip the source decides, as its file is the one that would be written.
  if (target->IsPseudo()) {
    QZMEDIA* source = nullptr;
    int64_t S = 0, L = 0;
    int32_t reversed = 0;
    if (FAILED(target->GetSourceMedia(&source, &S, &L, &reversed)) || !source) return false;
    target = source;
  }
  return Media_IsMetadataWritable(target);
}

// S_OK means written. S_FALSE means that nothing was attempted, because nothing had changed or the
// file cannot be written now, and the changes stay marked. A failed write returns its error code.
HRESULT TrimmerMarkers_Save(TrimmerPane* pane, BOOL silent) {
  if (!pane || !pane->area.media || !pane->area.markersChanged) return S_FALSE;
  QZMEDIA* media = pane->area.media;
  if (Offline(media)) {
    if (!silent) Warn(pane, kIdsMarkersOffline);
    return S_FALSE;
  }
  if (!Trimmer_CanSaveMarkers(pane)) {
    if (!silent) Warn(pane, kIdsMarkersNotWritable);
    return S_FALSE;
  }
  // The waveform is read from the file while its peaks are built: not now.
  const int a = Trimmer_RowOfType(pane, kTrimmerMarkersAudioType);
  MediaStream* audio = a >= 0 ? media->GetStreamOfType(kTrimmerMarkersAudioType, pane->area.rows[a].streamIndex) : nullptr;
  // A strip with an audio row whose stream is not found saves nothing; a media without an audio
  // row goes on with a null stream.
  if (a >= 0 && !audio) return S_FALSE;
  if (audio) {
    IQzAudioPeak* peak = MediaStream_GetPeak(audio);
    if (peak && peak->IsComplete() != S_OK) {
      Warn(pane, kIdsMarkersPeaksBuilding);
      return S_FALSE;
    }
  }
  // Copied out of the strip's list, which is emptied and read anew at the end.
  std::vector<QzStoredMarker> markers = TrimmerMarkers_Copy(pane);
  QZMEDIA* target = media;
  HRESULT hr = S_OK;
  if (media->IsPseudo()) {
    QZMEDIA* source = nullptr;
    int64_t S = 0, L = 0;
    int32_t reversed = 0;
    hr = media->GetSourceMedia(&source, &S, &L, &reversed);
    if (SUCCEEDED(hr) && !source) hr = E_FAIL;
    std::vector<QzStoredMarker> merged;
    if (SUCCEEDED(hr)) hr = Trimmer_MergeMarkersIntoSource(source, markers, S, L, reversed, &merged);
    if (SUCCEEDED(hr)) {
      // From here on the source's file is the target, and the markers are its complete set, not
      // just the subclip's part.
      markers.swap(merged);
      target = source;
    }
  }
  // Subclips of the file show its markers: they are rebuilt from the new ones.
  if (MediaList* all = MediaList_GetGlobal())
    all->ForEachSubClipOf(target->path, [](QZMEDIA* m, void*) -> HRESULT {
      m->DropMarkerTable();
      return S_OK;
    }, nullptr);
  target->DropMarkerTable();

  // Nothing may read the file while it is rewritten.
  TransportSuspension suspended;
  TrimmerPlayback_Stop(pane, true);
  if (TransportClient_IsPreviewPlaying()) TransportClient_StopPreview();
  VideoCache_Pause();
  // Whether the peaks are ready, the reader class and the path are noted while the readers are
  // still open.
  const bool peaksValid = target->ArePeaksReady();
  const GUID formatClass = target->readerClassId;
  wchar_t path[kMediaPathChars];
  lstrcpynW(path, target->path, kMediaPathChars);
  // A reader that stays open (the record is busy) keeps the file: nothing is written.
  const HRESULT released = Media_ReleaseReaders(target, FALSE);
  // An earlier error, such as a failed merge, is kept in preference to this one.
  if (SUCCEEDED(hr) && FAILED(released)) hr = released;
  if (SUCCEEDED(hr)) {
    IQzWriteMeta* writer = nullptr;
    IQzReadMeta* supplier = nullptr;
    // Each step runs only if the one before succeeded, while the clean-up after them tests the
    // pointers, so whatever was created is released.
    hr = QzMetaWriter_Create(formatClass, path, &writer);
    if (SUCCEEDED(hr)) hr = QzMarkerMeta_Create(markers, &supplier);
    if (SUCCEEDED(hr)) hr = writer->SetMetadata(supplier);
    // A sample rate of 0 tells the writer that there is no usable audio rate.
    if (SUCCEEDED(hr)) hr = writer->Write(audio && audio->sampleRate > 0 ? uint32_t(audio->sampleRate) : 0);
    if (supplier) supplier->Release();
    if (writer) {
      // The writer lets go of the file before the media is reopened on it.
      writer->Close();
      writer->Release();
    }
  }
  // Done after a failure too, since the readers were released whatever the outcome.
  Media_Reopen(target, TRUE);
  if (SUCCEEDED(hr) && peaksValid) target->CommitPeaks();
  VideoCache_Resume();
  suspended.Resume(hr);
  if (TrackViewContext* main = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr)
    MainTimeline_InvalidateEvents(main);
  // The changed flags are still set at this point, so a later save can try again.
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(pane->window, MB_OK | MB_ICONWARNING, kErrorContextSaveMarkers, hr, path, 0);
    return hr;
  }
  pane->area.markersChanged = 0;
  // Found by the path of the media shown, not the target's: a subclip has its own history entry.
  if (TrimmerHistoryEntry* entry = TrimmerHistory_Find(App_CurrentProject, media->path))
    entry->flags &= ~kTrimmerEntryMarkersChanged;
  // Reads the file back, so that the strip shows what was stored there.
  TrimmerMarkers_Read(pane);
  TrackView_InvalidateAll(pane->ctx, 0);
  Trimmer_UpdateToolbar(pane);
  return S_OK;
}

void Trimmer_OnMarkersChanged(TrimmerPane* pane, int reason) {
  // On item 0 there is no entry, so nothing is marked as changed.
  if (!pane || pane->currentItem < 1) return;
  if (pane->area.media) {
    if (TrimmerHistoryEntry* entry = TrimmerHistory_Find(App_CurrentProject, pane->area.media->path))
      entry->flags |= kTrimmerEntryMarkersChanged;
  }
  pane->area.markersChanged = 1;
  // With a reason of zero only the flags are set and the trimmer is laid out again. Otherwise all
  // that is derived from the markers is refreshed as well.
  if (reason && pane->area.media) {
    pane->area.media->DropMarkerTable();
    if (g_appPrefs.editing.showEventMediaMarkers)
      if (TrackViewContext* main = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr)
        MainTimeline_InvalidateEvents(main);
    TrackView_RebuildMarkerLists(pane->ctx);
    TrackView_RelayoutPanes(pane->ctx);
    // Comes after the panes are laid out, because it compares the marker bar's new height with the
    // one kept.
    Trimmer_KeepStripHeight(pane);
  }
  Trimmer_Relayout();
}

void Trimmer_KeepStripHeight(TrimmerPane* pane) {
  if (!pane || !pane->ctx) return;
  const int32_t now = std::max(pane->ctx->panes[kPaneMarkerBar]->height, 0);
  // A reference into the settings, so the assignment at the end stores the height there. Zero
  // means that none has been kept yet, and the offset is then left alone.
  int32_t& kept = g_trimmerSettings.keptMarkerBarHeight;
  // The strip is the marker bar's height plus the splitter's offset: the
  // offset takes what the bar gained or lost.
  if (kept > 0 && kept != now) {
    // If the bar grows from 20 to 32, the offset changes by 20 - 32 = -12 and the sum of both
    // stays the same.
    pane->splitterOffset += kept - now;
    g_appPrefs.trimmer.splitterOffset = pane->splitterOffset;
  }
  if (Trimmer_IsPreviewShowing()) kept = now;
}

bool Trimmer_CanCreateSubclip(const TrimmerPane* pane) {
  if (!pane || !pane->area.media || Offline(pane->area.media)) return false;
  const MediaStream* video = pane->area.media->FindStream(kTrimmerMarkersVideoType);
  // Media without video pass as well.
  return !video || video->frameRate != 0.0;  // a still image has no frame rate
}

// The range is given in the media's own time and converted to its source, so a subclip made from a
// subclip refers directly to the file. S_OK means made; an empty range or a cancelled dialog gives
// kNothingMade.
HRESULT Trimmer_CreateSubclip(QZPROJECT* project, QZMEDIA* media, int64_t start, int64_t length, BOOL showDialog,
                              HWND owner, QZMEDIA** made) {
  if (made) *made = nullptr;
  if (!project || !media) return E_POINTER;
  if (length <= 0) return kNothingMade;
  QZMEDIA* source = media;
  const bool nested = media->IsPseudo();
  int64_t mappedStart = start, mappedLength = length;
  HRESULT hr = QZMEDIA::MapToSourceTime(&source, &mappedStart, &mappedLength);
  if (FAILED(hr)) return hr;
  if (!source) return E_FAIL;
  const int32_t sourceReversed = nested ? media->sourceReversed : 0;
  SubclipDialogData data{};
  // A region of the source with this range lends its name; otherwise a default name is made up.
  if (FAILED(source->FindRegionName(mappedStart, mappedLength, data.name, kSubclipNameChars, FALSE)) || !data.name[0])
    SubClip_DefaultName(data.name, kSubclipNameChars, source, FALSE, FALSE);
  if (showDialog) {
    const HRESULT shown = SubclipDialog_Run(owner, &data);
    if (FAILED(shown)) return shown;
    // Any success code but S_OK means that the dialog was left without confirming.
    if (shown != S_OK) return kNothingMade;
  }
  int32_t reverse = data.reverse ? 1 : 0;
  // Two reversals cancel out: reversing a part of a reversed subclip plays the source forwards,
  // and leaving it as it is needs the reversed flag.
  if (sourceReversed) reverse = !reverse;
  std::wstring name = data.name;
  // Only the dialog can leave the name empty. The default name is told about the reversal itself,
  // so the suffix below is added only to names that came from elsewhere.
  if (name.empty()) {
    wchar_t made[kSubclipNameChars] = {};
    SubClip_DefaultName(made, kSubclipNameChars, source, reverse, FALSE);
    name = made;
  } else if (reverse) {
    name += QzGetString(nullptr, kIdsSubclipReversedSuffix)[0] ? QzGetString(nullptr, kIdsSubclipReversedSuffix)
                                                                : L" (reversed)";
  }
  const int64_t range[2] = {mappedStart, mappedLength};
  const int32_t values[3] = {reverse, 0, 0};
  QZMEDIA* subclip = nullptr;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // The step is marked and ended below only if it was opened here.
    const bool opened = UndoBegin(project, kUndoOpAddMediaFile, name.c_str()) == S_OK;
    // Recorded before the subclip is added, so that the undo step knows the pool without it.
    UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
    hr = Project_AddSubclip(project, source->path, range, values, name.c_str(), &subclip, TRUE, nullptr);
    if (SUCCEEDED(hr)) {
      MediaBins_AddMediaToCurrentBin(project, subclip);
      if (opened) UndoMarkModified(project);
    }
    // An opened step is ended even if adding failed.
    if (opened) UndoEnd(project, FALSE);
  }
  if (made) *made = subclip;
  return hr;
}

HRESULT Trimmer_CreateSubclipFromLoop(TrimmerPane* pane, QZMEDIA** made) {
  if (made) *made = nullptr;
  if (!Trimmer_CanCreateSubclip(pane)) return kNothingMade;
  TrackViewContext* ctx = pane->ctx;
  int64_t start = ctx->loopStart, length = ctx->loopLength;
  // Without a loop range the whole media is taken.
  if (length <= 0) start = 0, length = Trimmer_MediaLength(pane);
  return Trimmer_CreateSubclip(App_CurrentProject, pane->area.media, start, length, TRUE,
                               GetAncestor(pane->window, GA_ROOTOWNER), made);
}

// Regions are taken in list order and without a dialog. The first failure ends the run, but
// subclips made before it stay and are counted in made.
HRESULT Trimmer_CreateSubclipsFromRegions(TrimmerPane* pane, int* made) {
  if (made) *made = 0;
  if (!pane || !pane->area.media || Offline(pane->area.media)) return kNothingMade;
  TrackViewContext* ctx = pane->ctx;
  const MarkerBarState* bar = MarkerBar_State(ctx->panes[kPaneMarkerBar]);
  // The bar keeps its selection by marker index; an index past its end counts as not selected.
  auto selected = [bar](int i) { return bar && i < int(bar->selected.size()) && bar->selected[size_t(i)] != 0; };
  // The ranges first: the strip's list is not walked while the media list grows.
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (int i = 0; ctx->markerList && i < ctx->markerList->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(ctx->markerList, i);
    if (m && (m->flags & QZMARKER_F_REGION) && selected(i)) ranges.emplace_back(m->position, m->length);
  }
  HRESULT result = kNothingMade;
  for (const auto& [start, length] : ranges) {
    const HRESULT hr = Trimmer_CreateSubclip(App_CurrentProject, pane->area.media, start, length, FALSE, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    // One subclip made is enough for S_OK; regions that yield none do not change the result.
    if (hr == S_OK) {
      result = S_OK;
      if (made) ++*made;
    }
  }
  return result;
}

// S_OK means that the shell reported the editor as opened. Unsuitable media are reported to the
// user before the shell is asked for, so the warnings appear without one too.
HRESULT Trimmer_OpenInExternalEditor(TrimmerPane* pane, UINT command) {
  if (!pane || !pane->area.media) return S_FALSE;
  QZMEDIA* media = pane->area.media;
  ITrimmerShell* shell = Trimmer_Shell();
  if (command == CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR) {
    if (Offline(media)) {
      Warn(pane, kIdsAudioEditorOffline);
      return S_FALSE;
    }
    const int a = Trimmer_RowOfType(pane, kTrimmerMarkersAudioType);
    MediaStream* audio = a >= 0 ? media->GetStreamOfType(kTrimmerMarkersAudioType, pane->area.rows[a].streamIndex) : nullptr;
    if (!audio) {
      Warn(pane, kIdsAudioEditorNoAudio);
      return S_FALSE;
    }
    int64_t s = 0, l = 0;
    TrackView_GetSelection(pane->ctx, &s, &l);
    const wchar_t* path = media->path;
    QZMEDIA* source = nullptr;
    int64_t S = 0, L = 0;
    int32_t reversed = 0;
    if (media->IsPseudo() && SUCCEEDED(media->GetSourceMedia(&source, &S, &L, &reversed)) && source) {
      path = source->path;
      // The editor opens the source file, so the selection is converted to its time. With S 1000,
      // L 500, s 100 and l 50, a forward subclip starts at 1100 and a reversed one at 1000 + 500 -
      // 100 - 1 - 50 = 1349, the selection's far end.
      s = reversed ? S + L - s - 1 - (l > 0 ? l : 0) : S + s;
    }
    const int64_t start = s == 0 ? 0 : QzNanoTimeToSamples(s, audio->sampleRate);
    // A length of -1 stands for no selected range.
    const int64_t length = l > 0 ? QzNanoTimeToSamples(l, audio->sampleRate) : -1;
    if (!shell) return S_FALSE;
    return shell->OpenAudioEditor(path, start, length, 0) ? S_OK : S_FALSE;
  }
  if (Offline(media)) {
    Warn(pane, kIdsImageEditorOffline);
    return S_FALSE;
  }
  // The strip must show a video row; media with audio only are refused with a warning.
  if (Trimmer_RowOfType(pane, kTrimmerMarkersVideoType) < 0) {
    Warn(pane, kIdsImageEditorNoVideo);
    return S_FALSE;
  }
  if (!shell) return S_FALSE;
  return shell->OpenImageEditor(media->path) ? S_OK : S_FALSE;
}

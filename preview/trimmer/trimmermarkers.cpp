#include "preview/trimmer/trimmermarkers.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/maths/samplestime.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediamarkers.h"
#include "media/mediarecord.h"
#include "model/core/markers.h"
#include "model/edit/mediaops.h"
#include "preview/trimmer/trimmercommands.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"
#include "timeline/view/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int kAudioType = 2;
constexpr int kVideoType = 3;
constexpr int kMarkerListGrowth = 16;

enum : UINT {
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

bool Offline(const QZMEDIA* media) { return media && (media->flags & QZMEDIA_F_OFFLINE); }

}  // namespace

void TrimmerMarkers_Read(TrimmerPane* pane) {
  if (!pane) return;
  TrackViewContext* ctx = pane->ctx;
  if (!ctx->markerList &&
      FAILED(QzList_CreateEx(&ctx->markerList, sizeof(_qzmarker*), 0, kMarkerListGrowth, QZLIST_F_ZEROED)))
    return;
  _qzmarker::MarkerListDeleteAll(ctx->markerList);
  pane->area.markersChanged = 0;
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
      Marker_Free(marker);
      break;
    }
  }
}

HRESULT TrimmerMarkers_Save(TrimmerPane* pane, BOOL silent) {
  if (!pane || !pane->area.media || !pane->area.markersChanged) return S_FALSE;
  if (Offline(pane->area.media)) {
    if (!silent) Warn(pane, kIdsMarkersOffline);
    return S_FALSE;
  }
  // The file-format plug-ins offer no metadata writer yet: the markers stay
  // in the trimmer (and its history entry) until one can write them.
  if (!silent) Warn(pane, kIdsMarkersNotWritable);
  return S_FALSE;
}

void Trimmer_OnMarkersChanged(TrimmerPane* pane, int reason) {
  if (!pane || pane->currentItem < 1) return;
  if (pane->area.media) {
    if (TrimmerHistoryEntry* entry = TrimmerHistory_Find(App_CurrentProject, pane->area.media->path))
      entry->flags |= kTrimmerEntryMarkersChanged;
  }
  pane->area.markersChanged = 1;
  if (reason && pane->area.media) {
    pane->area.media->DropMarkerTable();
    TrackView_RelayoutPanes(pane->ctx);
  }
  Trimmer_Relayout();
}

HRESULT Trimmer_CreateSubclip(TrimmerPane* pane, QZMEDIA** made) {
  if (made) *made = nullptr;
  if (!pane || !pane->area.media || Offline(pane->area.media)) return S_FALSE;
  MediaStream* video = nullptr;
  Trimmer_GetRowStreams(pane, nullptr, &video);
  if (video && video->frameRate == 0.0) return S_FALSE;
  TrackViewContext* ctx = pane->ctx;
  int64_t start = ctx->loopStart, length = ctx->loopLength;
  int64_t s = 0, l = 0;
  TrackView_GetSelection(ctx, &s, &l);
  if (l > 0) start = s, length = l;
  if (length <= 0) start = 0, length = Trimmer_MediaLength(pane);
  if (length <= 0) return S_FALSE;
  QZMEDIA* source = pane->area.media;
  int64_t mappedStart = start, mappedLength = length;
  const HRESULT mapped = QZMEDIA::MapToSourceTime(&source, &mappedStart, &mappedLength);
  if (FAILED(mapped)) return mapped;
  const int64_t range[2] = {mappedStart, mappedLength};
  const int32_t values[3] = {source != pane->area.media ? pane->area.media->sourceReversed : 0, 0, 0};
  wchar_t name[520] = {};
  source->FindRegionName(mappedStart, mappedLength, name, 520, FALSE);
  QZMEDIA* subclip = nullptr;
  const HRESULT hr = Project_AddSubclip(App_CurrentProject, source->path, range, values, name[0] ? name : nullptr,
                                        &subclip, TRUE, nullptr);
  if (made) *made = subclip;
  return hr;
}

HRESULT Trimmer_OpenInExternalEditor(TrimmerPane* pane, UINT command) {
  if (!pane || !pane->area.media) return S_FALSE;
  QZMEDIA* media = pane->area.media;
  ITrimmerShell* shell = Trimmer_Shell();
  if (command == CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR) {
    if (Offline(media)) {
      Warn(pane, kIdsAudioEditorOffline);
      return S_FALSE;
    }
    const int a = Trimmer_RowOfType(pane, kAudioType);
    MediaStream* audio = a >= 0 ? media->GetStreamOfType(kAudioType, pane->area.rows[a].streamIndex) : nullptr;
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
      s = reversed ? S + L - s - 1 - (l > 0 ? l : 0) : S + s;
    }
    const int64_t start = s == 0 ? 0 : QzNanoTimeToSamples(s, audio->sampleRate);
    const int64_t length = l > 0 ? QzNanoTimeToSamples(l, audio->sampleRate) : -1;
    if (!shell) return S_FALSE;
    return shell->OpenAudioEditor(path, start, length, 0) ? S_OK : S_FALSE;
  }
  if (Offline(media)) {
    Warn(pane, kIdsImageEditorOffline);
    return S_FALSE;
  }
  if (Trimmer_RowOfType(pane, kVideoType) < 0) {
    Warn(pane, kIdsImageEditorNoVideo);
    return S_FALSE;
  }
  if (!shell) return S_FALSE;
  return shell->OpenImageEditor(media->path) ? S_OK : S_FALSE;
}

#include "audio/transportpreview.h"

#include "audio/engine/mediapreview.h"
#include "audio/hostmixerengine.h"
#include "audio/previewvideo.h"
#include "audio/transportclientcontext.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "kernel/mixer/qzmixersettings.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/medialist.h"
#include "media/mediastreamopen.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"

namespace {

constexpr UINT kKindEngineError = 11;

// The previewed stream and media-pool entry (cleared by a stop request), and the
// media-list hold taken at the start (given back when the engine reports the stop).
MediaStream* g_stream = nullptr;
const TransportPreviewPoolEntry* g_mediaPoolEntry = nullptr;
QZMEDIA* g_held = nullptr;
bool g_videoShown = false;  // the trimmer output shows the preview's video stream
TransportPreviewSaved g_saved = {};
bool g_hasSaved = false;

IQzInternalTransport* Interface() {
  TransportClient* client = TransportClient_Get();
  return client ? client->transport : nullptr;
}

bool Usable(const QZMEDIA* media, const MediaStream* stream) {
  return stream && !(media->flags & QZMEDIA_F_OFFLINE) && !(stream->flags & MEDIASTREAM_F_OPENFAILED);
}

bool MonitoringLive() { return (TransportClient_GetState() & kTransportMonitorRun) != 0; }

// The hold on the media in the program-wide list, under the project's modify lock.
void ChangeHold(QZMEDIA* media, bool take) {
  MediaList* list = MediaList_GetGlobal();
  if (!media || !list) return;
  QZPROJECT* project = App_CurrentProject;
  if (project) Project_Lock(project, QZLOCK_MODIFY);  // a timed-out wait is still unlocked
  if (take) list->AddRef(media, 1);
  else list->Release(media);
  if (project) Project_Unlock(project, QZLOCK_MODIFY);
}

void ReleaseHold() {
  QZMEDIA* media = g_held;
  g_held = nullptr;
  ChangeHold(media, false);
}

// The trimmer output stops showing the preview's video.
void HideVideo() {
  if (!g_videoShown) return;
  g_videoShown = false;
  TrimmerOutput_PopSource(FALSE);
}

// How long the video stream plays: a still image's stream (no frame rate; a
// generated medium's length is its generator's) has no length of its own and
// lasts the length a new still event takes in the project.
int64_t VideoPlayLength(const QZMEDIA* media, const MediaStream* video, const QZPROJECT* project) {
  const bool still = video->hasVideoFormat && video->frameRate <= 0 && !(media->flags & QZMEDIA_F_GENERATED);
  return still ? Project_GetDefaultEventLength(project) : video->length;
}

WAVEFORMATEX ClockFormat() {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  format.nChannels = QZTRANSPORT_CHANNELS;
  format.nSamplesPerSec = Transport_GetSampleRate();
  format.wBitsPerSample = 32;
  format.nBlockAlign = WORD(format.nChannels * sizeof(float));
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return format;
}

}  // namespace

HRESULT TransportClient_PlayPreview(const TransportPreviewRequest* request, int32_t audioIndex, int32_t videoIndex,
                                    void* ownerView, int64_t rangeStart, int64_t rangeLength, int64_t loopStart,
                                    int64_t loopLength, BOOL loopOn, double rate,
                                    const TransportPreviewPoolEntry* mediaPoolEntry, uint32_t /*flags*/) {
  const HRESULT ready = HostMixer_CheckReady();
  if (ready != S_OK) return ready;
  // A preview already playing, or started and not yet reported: one at a time.
  if ((TransportClient_GetState() & kTransportPreviewPlaying) || g_held) return kTransportNotDone;
  IQzInternalTransport* transport = Interface();
  if (!request || !request->media || !transport) return E_FAIL;
  g_saved = TransportPreviewSaved{*request, audioIndex, videoIndex, ownerView, rangeStart, rangeLength,
                                  loopStart,  loopLength, loopOn,     rate};
  g_hasSaved = true;

  QZMEDIA* media = request->media;
  MediaStream* audio = media->GetStreamOfType(kMediaStreamAudio, audioIndex);
  MediaStream* video = mediaPoolEntry ? nullptr : media->GetStreamOfType(kMediaStreamVideo, videoIndex);
  if (!Usable(media, audio)) audio = nullptr;
  if (!Usable(media, video)) video = nullptr;
  if (!audio && !video) return kTransportNotDone;
  QZPROJECT* project = App_CurrentProject;
  int64_t start = rangeStart < 0 ? 0 : rangeStart;
  IQzReadVideoStream* videoReader = nullptr;
  // The reader opened tells whether the video is a still.
  if (video && FAILED(MediaStream_GetVideoStream(video, &videoReader))) return kTransportNotDone;
  const int64_t videoLength = video ? VideoPlayLength(media, video, project) : 0;
  // From the media pool the entry says how far to play.
  int64_t length = mediaPoolEntry ? mediaPoolEntry->length : rangeLength;
  if (length < 0) length = (audio ? audio->length : videoLength) - start;
  if (video) {
    int64_t last = videoLength;
    if (audio && audio->length < last) last = audio->length;
    if (start + length > last) length = last - start;
  }
  if (length < 0) length = 0;

  TransportPlayContext* context = TransportClient_GetPlayContext();
  context->previewOwner = ownerView;
  context->project = project;
  TransportClient_RegisterPlayContext();  // the engine's events reach the dispatcher over the play context
  g_stream = audio ? audio : video;
  g_mediaPoolEntry = mediaPoolEntry;

  QzTransportLoop loop;
  TransportClient_BuildLoopRecord(start, loopStart, loopLength, QZTF_TIME, loopOn, &loop);
  if (loop.active && loopStart >= 0 && loopLength >= 0 && start > loopStart + loopLength) loop.active = 0;
  const uint32_t status = MonitoringLive() ? kStatusPreviewMonitoring : kStatusPreview;

  // The engine's chain over the audio stream (a video-only preview plays silence).
  const WAVEFORMATEX format = ClockFormat();
  HRESULT hr = audio ? MediaPreview_Open(project, audio, &format, nullptr) : MediaPreview_Close();
  if (SUCCEEDED(hr)) {
    if (videoReader) g_videoShown = TrimmerOutput_PushSource(videoReader, video, start) == kTrimmerSourceShown;
    g_held = media;
    ChangeHold(media, true);
    VideoPreview_SetLoopRegion(loop.loopStart, loop.loopLength, loop.active);
    context->previewStatus = status;
    transport->SetPreviewLoop(&loop);
    transport->SetPreviewRate(rate);
    transport->SetPreviewEnd(start + length);
    hr = transport->PreviewStart(status, start);
  }
  if (FAILED(hr)) {
    TransportClient_ShowError(kKindEngineError, hr, nullptr);
    ReleaseHold();
    HideVideo();
    MediaPreview_Close();
    g_stream = nullptr;
    g_mediaPoolEntry = nullptr;
    context->previewOwner = nullptr;
  }
  if (videoReader) videoReader->Release();  // the trimmer output keeps its own reference
  return hr;
}

HRESULT TransportClient_UpdatePreviewRange(int64_t start, int64_t end, int64_t loopStart, int64_t loopLength,
                                           BOOL loopOn) {
  if (!TransportClient_Get()) return kTransportNotDone;
  IQzInternalTransport* transport = Interface();
  if (!transport) return E_UNEXPECTED;
  QzTransportLoop loop;
  TransportClient_BuildLoopRecord(start, loopStart, loopLength, QZTF_TIME, loopOn, &loop);
  g_saved.loopStart = loopStart;
  g_saved.loopLength = loopLength;
  g_saved.loopOn = loopOn;
  const HRESULT hr = transport->PreviewUpdateRange(start, end, &loop);
  VideoPreview_SetLoopRegion(loop.loopStart, loop.loopLength, loop.active);
  return hr;
}

HRESULT TransportClient_SetPreviewRate(void* ownerView, double rate) {
  if (!TransportClient_Get() || !g_held || ownerView != TransportClient_GetPlayContext()->previewOwner)
    return kTransportNotDone;
  IQzInternalTransport* transport = Interface();
  if (!transport) return E_UNEXPECTED;
  const HRESULT hr = transport->SetPreviewRate(rate);
  if (SUCCEEDED(hr)) g_saved.rate = rate;
  return hr;
}

HRESULT TransportClient_StopPreview(uint32_t /*flag*/) {
  IQzInternalTransport* transport = Interface();
  if (!transport) return kTransportNotDone;
  const bool timelineRuns = (TransportClient_GetState() & (kTransportPlaying | kTransportRecording)) != 0;
  const uint32_t status = MonitoringLive() && !timelineRuns ? kStatusPreviewMonitoring : kStatusPreview;
  transport->PreviewStop(status);
  g_stream = nullptr;
  g_mediaPoolEntry = nullptr;
  TransportClient_GetPlayContext()->previewOwner = nullptr;
  return S_OK;
}

HRESULT TransportClient_StopPreviewOf(void* ownerView) {
  if (!TransportClient_Get() || ownerView != TransportClient_GetPlayContext()->previewOwner) return kTransportNotDone;
  return TransportClient_StopPreview(0);
}

HRESULT TransportClient_StopPortPreview() {
  IQzInternalTransport* transport = Interface();
  if (!transport) return kTransportNotDone;
  transport->PreviewStop(kStatusStopPortPreview);
  HostMixerEngine_SetPreviewPort(kMixerNoPreviewPort);
  return S_OK;
}

MediaStream* TransportPreview_GetStream() { return g_stream; }
const TransportPreviewPoolEntry* TransportPreview_GetMediaPoolEntry() { return g_mediaPoolEntry; }
const TransportPreviewSaved* TransportPreview_GetSaved() { return g_hasSaved ? &g_saved : nullptr; }

void TransportPreview_OnStopped() {
  ReleaseHold();
  HideVideo();
  MediaPreview_Close();
  g_stream = nullptr;
  g_mediaPoolEntry = nullptr;
  TransportClient_GetPlayContext()->previewOwner = nullptr;
}

BOOL TransportState_IsPreviewPlaying() { return (TransportClient_GetState() & kTransportPreviewPlaying) ? TRUE : FALSE; }

BOOL TransportState_HasPreview() { return TransportState_IsPreviewPlaying() || g_held ? TRUE : FALSE; }

BOOL TransportState_IsPreviewEndPending() {
  if (TransportState_IsPreviewPlaying() || !g_held) return FALSE;
  TransportPlayContext* context = TransportClient_GetPlayContext();
  return context && InterlockedCompareExchange(&context->stopPending, 0, 0) ? TRUE : FALSE;
}

BOOL TransportState_IsPreviewStarting() {
  if (TransportState_IsPreviewPlaying() || !g_held) return FALSE;
  TransportPlayContext* context = TransportClient_GetPlayContext();
  // A stop asked for clears the owner; an end the engine reported sets the pending stop.
  return context && context->previewOwner && !InterlockedCompareExchange(&context->stopPending, 0, 0) ? TRUE : FALSE;
}

void TransportState_StopPreview() {
  // Without a transport only the state is left to clear.
  if (TransportClient_StopPreview(0) == kTransportNotDone)
    TransportClient_SetPlayState((TransportClient_GetState() & kTransportPlaying) ? TRUE : FALSE, FALSE);
}

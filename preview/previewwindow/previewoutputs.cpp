// The preview window's outputs and the service calls the rest of the program
// drives the preview with (creating, holding and feeding the two outputs,
// showing frames, the project and its format, the shown output, the trimmer's
// media stack, the loop region, RAM previews, small queries). Also the
// preview objects' host and the media previews' outputs, both installed once
// at start-up and answering for the window while it has its outputs.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "framework/appprefs.h"
#include "audio/previewvideo.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediarecord.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewhost.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewframesource.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewwindow.h"
#include "preview/previewwindow/trimmeroutput.h"
#include "video/buffers/imagebufferpool.h"
#include "video/frames/renderservices.h"

namespace {

constexpr int32_t kTimelineOutput = 0;
constexpr int32_t kTrimmerOutput = 1;
constexpr HRESULT kMediaStackFull = static_cast<HRESULT>(0x8000FFFF);
constexpr int32_t kMinPreviewSide = 8;
constexpr int32_t kRoomFrames = 7;
constexpr uint32_t kRefreshShownOutputBit = 0x200;
constexpr uint32_t kRefreshTrimmerBit = 0x200000;
constexpr int32_t kMediaResampleQuality = 3;
constexpr int32_t kMaxDecodeScale = 4;

int32_t g_pendingRamPreviews = 0;

VideoPreviewWindow* W() { return VideoPreview_Get(); }

IQzAXVideoPreview* Output(int32_t index) {
  VideoPreviewWindow* w = W();
  if (!w || index < 0 || index >= kPreviewOutputCount || !w->outputs[index].attached) return nullptr;
  return w->outputs[index].preview;
}

bool PlaybackRuns(int32_t output) {
  const uint32_t state = TransportClient_GetState();
  return output == kTrimmerOutput ? (state & kTransportPreviewPlaying) != 0 : (state & kTransportPlaying) != 0;
}

BITMAPINFOHEADER HeaderFor(int32_t pixelType, int32_t width, int32_t height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(pixelType == 32 ? 128 : 32);
  h.biCompression = BI_RGB;
  return h;
}

// Set while the window has its outputs (from VideoPreview_CreateOutputs to
// VideoPreview_DetachOutputs); the workers read it.
std::atomic<bool> g_windowOutputs{false};

// The preview objects' questions, answered by the window while it has its
// outputs; otherwise as without a host: every output shown, no render
// running, room for frames, the frame width unknown, no captions.
class WindowHost final : public IPreviewHost {
 public:
  int32_t IsOutputShown(void* owner) override {
    VideoPreviewWindow* w = g_windowOutputs.load() ? W() : nullptr;
    if (!w) return 1;
    for (int i = 0; i < kPreviewOutputCount; ++i)
      if (owner == &w->ownerRecords[i]) return VideoPreview_IsOutputShown(i);
    return 1;
  }
  int32_t IsFileRenderRunning() override { return 0; }
  int32_t HasRoomForFrames() override { return g_windowOutputs.load() ? VideoPreview_HasRoomForFrames() : 1; }
  int32_t ProjectFrameWidth(void* owner) override {
    auto* ref = static_cast<VideoFrameContextRef*>(owner);
    if (!g_windowOutputs.load() || !ref || !ref->project) return 0;
    int32_t pixel = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
    tQZVIDEOEXTENSION ext{};
    Project_GetVideoFormat(ref->project, 0, &pixel, &ext, size, &rotation, &stereo, nullptr);
    return size[0];
  }
  bool CaptionTextAt(void* owner, int32_t channel, int64_t time, std::wstring* text) override {
    VideoPreviewWindow* w = g_windowOutputs.load() ? W() : nullptr;
    if (!w || !text || owner != &w->ownerRecords[kTimelineOutput] || w->captionChannel < 0) return false;
    *text = VideoPreview_CaptionTextAt(w->ownerRecords[kTimelineOutput].project, channel, time);
    return true;
  }
};
WindowHost g_previewOutputsHost;

// What the media previews ask of the outputs: the trimmer output shows the
// previewed stream and follows the preview's position while it plays,
// whichever window started it (the Trimmer, Project Media, an explorer).
class MediaPreviewOutputs final : public IPreviewVideoOutputs {
 public:
  HRESULT PushTrimmerSource(IQzReadVideoStream* reader, MediaStream* stream, int64_t) override {
    const HRESULT hr = VideoPreview_PushMediaSource(reader, stream, 0);
    if (hr == kTrimmerSourceShown) VideoPreview_PlayMediaOutput(1);
    return hr == kMediaStackFull ? E_UNEXPECTED : hr;
  }
  int32_t PopTrimmerSource(BOOL clearAll) override {
    VideoPreview_PlayMediaOutput(0);
    return VideoPreview_PopMediaSource(clearAll ? 1 : 0, 0);
  }
  void SetLoopRegion(int64_t start, int64_t length, BOOL loopOn) override {
    VideoPreview_SetLoopRegion(loopOn ? 1 : 0, start, start, length);
  }
  void TimelinePlaybackStarted() override {
    if (IQzAXVideoPreview* o = Output(kTimelineOutput)) o->PlayTimeline();
  }
  void TimelinePlaybackStopped() override {
    if (IQzAXVideoPreview* o = Output(kTimelineOutput)) o->StopTimeline();
    VideoPreview_RefreshIfIdle();
  }
};
MediaPreviewOutputs g_mediaOutputs;

// The Trimmer's strip view while it has a pane: the owner of the Trimmer's media previews.
const void* g_trimmerStripView = nullptr;  // GUI thread only

// The media preview about to start is the Trimmer's own (its strip owns it).
bool PlayedByTrimmer() {
  const TransportPlayContext* context = TransportClient_GetPlayContext();
  return context && context->previewOwner && context->previewOwner == g_trimmerStripView;
}

// What the media previews reach: the window's outputs while it has them, the
// trimmer output of preview/previewwindow/trimmeroutput.h otherwise.
class OutputsForwarder final : public IPreviewVideoOutputs {
 public:
  HRESULT PushTrimmerSource(IQzReadVideoStream* reader, MediaStream* stream, int64_t start) override {
    // Output 1's worker starts following as soon as the source is pushed, on
    // its own thread, while the transport starts the preview only after this
    // call: until the preview reports its position the media clocks give the
    // preview's start, not the place the last preview ended nor the media's
    // start. Seeded whichever output takes the source, so that the window's
    // clocks, made when it opens during this preview, start from it too.
    PreviewFrameSource_SeedMediaClock(start);
    if (g_windowOutputs.load()) return g_mediaOutputs.PushTrimmerSource(reader, stream, start);
    // The window closed: the trimmer output holds the video and the program
    // opens the window, whose outputs take it over as they are made. The
    // preview has not started yet (the transport starts it after this call),
    // so output 1 is set following here.
    const HRESULT hr = PreviewVideo_Outputs()->PushTrimmerSource(reader, stream, start);
    if (hr != kTrimmerSourceShown) return hr;
    // The Trimmer's own play shows where the trimmer's video goes, output 1
    // of a Video Preview the user has open (in its picture or in the
    // Trimmer's monitor); it opens no window: the video waits on the trimmer
    // output and shows if the user opens the Video Preview while it plays.
    if (PlayedByTrimmer()) return hr;
    PreviewProgram_OpenVideoPreview();
    if (g_windowOutputs.load() && VideoPreview_Get() && VideoPreview_Get()->mediaDepth > 0)
      VideoPreview_PlayMediaOutput(1);
    return hr;
  }
  int32_t PopTrimmerSource(BOOL clearAll) override { return Target()->PopTrimmerSource(clearAll); }
  void SetLoopRegion(int64_t start, int64_t length, BOOL loopOn) override {
    Target()->SetLoopRegion(start, length, loopOn);
  }
  void TimelinePlaybackStarted() override { Target()->TimelinePlaybackStarted(); }
  void TimelinePlaybackStopped() override { Target()->TimelinePlaybackStopped(); }

 private:
  static IPreviewVideoOutputs* Target() {
    return g_windowOutputs.load() ? static_cast<IPreviewVideoOutputs*>(&g_mediaOutputs) : PreviewVideo_Outputs();
  }
};
OutputsForwarder g_outputsForwarder;

// The sources the trimmer output holds (a media preview that started while
// the window had no outputs) go on to the window's trimmer output, which
// shows the top one.
void TakeOverTrimmerSources() {
  IQzReadVideoStream* readers[kTrimmerOutputMaxSources] = {};
  MediaStream* streams[kTrimmerOutputMaxSources] = {};
  const int32_t taken = TrimmerOutput_TakeSources(readers, streams, kTrimmerOutputMaxSources);
  for (int32_t i = 0; i < taken; ++i) {
    VideoPreview_PushMediaSource(readers[i], streams[i], 0);
    readers[i]->Release();
  }
  // A preview still playing goes on moving in the window.
  if (taken > 0 && (TransportClient_GetState() & kTransportPreviewPlaying)) VideoPreview_PlayMediaOutput(1);
}

void ShowMediaSource(VideoPreviewWindow* w, IUnknown* source, MediaStream* stream) {
  IQzAXVideoPreview* out = Output(kTrimmerOutput);
  if (!out) return;
  tQZVIDEOEXTENSION* ext = stream && stream->hasVideoFormat ? &stream->videoExtension : nullptr;
  out->SetMediaStream(source, source ? ext : nullptr);
  w->mediaSourceRead = source ? 1 : 0;
  if (source && stream) {
    out->SetMediaRotation(0);
    const int32_t size[2] = {stream->width, stream->height};
    VideoPreview_SetActiveOutput(kTrimmerOutput, size, ext, 0);
    const double aspect = ext && ext->pixelAspect > 0 ? ext->pixelAspect : 1.0;
    w->mediaDisplaySize[0] = static_cast<int32_t>(std::lround(stream->width * aspect));
    w->mediaDisplaySize[1] = stream->height;
    const BITMAPINFOHEADER header = HeaderFor(28, stream->width, stream->height);
    out->SetFormat(&header, ext);
    double rate = 0.0;
    if (IQzReadVideoStream* reader = nullptr; SUCCEEDED(source->QueryInterface(IID_IQzReadVideoStream,
                                                                               reinterpret_cast<void**>(&reader)))) {
      reader->GetFrameRate(&rate);
      reader->Release();
    }
    out->SetFrameRate(rate);
    out->SetResampleQuality(kMediaResampleQuality);
  } else {
    VideoPreview_SetActiveOutput(kTimelineOutput, nullptr, nullptr, 0);
    w->mediaDisplaySize[0] = w->mediaDisplaySize[1] = 0;
  }
  VideoPreview_Relayout(0, 0);
}

}  // namespace

IPreviewHost* VideoPreview_OutputsHost() { return &g_previewOutputsHost; }
void VideoPreview_SetTrimmerStripView(const void* view) { g_trimmerStripView = view; }
IPreviewVideoOutputs* VideoPreview_MediaOutputs() { return &g_outputsForwarder; }

HRESULT VideoPreview_CreateOutputs(VideoPreviewWindow* w) {
  if (!w) return S_OK;
  const bool hadOutputs = g_windowOutputs.exchange(true);
  HRESULT last = S_OK;
  for (int i = 0; i < kPreviewOutputCount; ++i) {
    PreviewOutput& o = w->outputs[i];
    QZPROJECT* project = w->ownerRecords[i].project;
    if (!project) {
      last = E_FAIL;
      continue;
    }
    if (!o.preview && FAILED(last = QzAXFunc_GetVideoPreviewClass2(&o.preview))) continue;
    if (o.attached) continue;
    int32_t pixelType = 0, size[2] = {0, 0};
    tQZVIDEOEXTENSION ext{};
    const double rate = VideoPreview_GetPreviewFormat(project, i, &pixelType, &ext, size);
    const BITMAPINFOHEADER header = HeaderFor(pixelType, size[0], size[1]);
    PreviewInitParams params{};
    params.header = &header;
    params.extension = &ext;
    params.frameRate = rate;
    params.rotation = i == 0 ? Project_GetActiveRotation(project) : 0;
    PreviewFrameSource_FillCallbacks(&params);
    params.owner = &w->ownerRecords[i];
    IQzPreviewClock* clock = PreviewFrameSource_CreateTransportClock();
    IQzPreviewClock* mediaClock = PreviewFrameSource_CreateMediaPreviewClock();
    params.timelineClock = clock;
    params.mediaClock = mediaClock ? mediaClock : clock;
    last = o.preview->Initialize(w->outputWindow, &params, nullptr);
    if (clock) clock->Release();
    if (mediaClock) mediaClock->Release();
    o.attached = SUCCEEDED(last) ? 1 : 0;
  }
  if (!hadOutputs) TakeOverTrimmerSources();
  return last;
}

void VideoPreview_DetachOutputs(VideoPreviewWindow* w) {
  if (!w) return;
  for (PreviewOutput& o : w->outputs) {
    if (o.preview) o.preview->Release();
    o.preview = nullptr;
    o.attached = 0;
  }
  g_windowOutputs.store(false);
}

void VideoPreview_HoldOutputs() {
  VideoPreviewWindow* w = W();
  if (!w || ++w->holdCount != 1) return;
  for (int i = 0; i < kPreviewOutputCount; ++i)
    if (IQzAXVideoPreview* o = Output(i)) o->Hold();
}

void VideoPreview_ReleaseOutputs() {
  VideoPreviewWindow* w = W();
  if (!w || w->holdCount <= 0 || --w->holdCount != 0) return;
  for (int i = 0; i < kPreviewOutputCount; ++i)
    if (IQzAXVideoPreview* o = Output(i)) o->Resume();
}

HRESULT VideoPreview_ShowFrameAt(int64_t time, int32_t output, int32_t, int32_t redraw) {
  VideoPreviewWindow* w = W();
  if (output < 0) output = kTimelineOutput;
  IQzAXVideoPreview* o = Output(output);
  if (!w || !o || w->refreshSuspended || PlaybackRuns(output)) return 1;
  if (time < 0) time = VideoPreview_Timeline()->CursorTime();
  if (output == kTimelineOutput) {
    w->shownCursor = time;
    VideoPreview_UpdateCaptionAt(time);
  }
  HRESULT hr = o->ShowTimelineFrame(time);
  if (SUCCEEDED(hr) && redraw) hr = o->IdleTimeline();
  return hr;
}

HRESULT VideoPreview_RefreshOutput(int32_t output) {
  IQzAXVideoPreview* o = Output(output);
  return o ? o->IdleTimeline() : S_OK;
}

void VideoPreview_RefreshIfIdle() {
  VideoPreviewWindow* w = W();
  if (!w || w->prerendering || PlaybackRuns(kTimelineOutput)) return;
  VideoPreview_ShowFrameAt(-1, kTimelineOutput, 0, 1);
}

void VideoPreview_SuspendRefresh() {
  if (VideoPreviewWindow* w = W()) w->refreshSuspended = 1;
}

void VideoPreview_ResumeRefresh() {
  VideoPreviewWindow* w = W();
  if (!w) return;
  w->refreshSuspended = 0;
  if (w->outputWindow) PostMessageW(w->outputWindow, WM_VIDEOPREVIEW_STATUS, 0, kPreviewStatusDrawn);
}

void VideoPreview_Invalidate(int32_t part, int32_t immediate) {
  VideoPreviewWindow* w = W();
  if (!w) return;
  if (part == 1) {
    if (w->toolbarHost) InvalidateRect(w->toolbarHost, nullptr, FALSE);
  } else if (part != 2) {
    if (w->toolbarHost) InvalidateRect(w->toolbarHost, nullptr, FALSE);
    if (w->window) InvalidateRect(w->window, nullptr, FALSE);
    VideoPreview_UpdateToolbar(0);
  }
  if (w->statusWindow) {
    InvalidateRect(w->statusWindow, nullptr, FALSE);
    if (!w->lazyPaint || immediate) UpdateWindow(w->statusWindow);
  }
}

void VideoPreview_Relayout(int32_t autoScale, int32_t force) {
  VideoPreviewWindow* w = W();
  if (!w || !w->window) return;
  RECT client{};
  GetClientRect(w->window, &client);
  VideoPreview_Layout(w, client.right, client.bottom);
  if (w->outputWindow) InvalidateRect(w->outputWindow, nullptr, FALSE);
  if (autoScale) VideoPreview_AutoScale(w, force);
}

void VideoPreview_SetProject(QZPROJECT* project, int32_t force) {
  VideoPreviewWindow* w = W();
  if (!w) return;
  if (w->ownerRecords[0].project != project) {
    // The outputs are made again for the new project.
    VideoPreview_DetachOutputs(w);
    w->ownerRecords[0].project = w->ownerRecords[1].project = project;
    VideoPreview_CreateOutputs(w);
  }
  VideoPreview_ApplyVideoFormat(project, 0, 0.0, nullptr);
  VideoPreview_AutoScale(w, force);
}

void VideoPreview_FollowProjectFormat(QZPROJECT* project) {
  VideoPreviewWindow* w = W();
  if (!w || !project || w->ownerRecords[0].project != project) return;
  VideoPreview_ApplyVideoFormat(project, 0, 0.0, nullptr);
  VideoPreview_AutoScale(w, 1);
  VideoPreview_RefreshIfIdle();
}

void VideoPreview_AttachProject(QZPROJECT* project) {
  VideoPreviewWindow* w = W();
  if (!w) return;
  w->ownerRecords[0].project = w->ownerRecords[1].project = project;
  VideoPreview_ApplyVideoFormat(project, 0, 0.0, nullptr);
  VideoPreview_AutoScale(w, 0);
}

double VideoPreview_GetPreviewFormat(QZPROJECT* project, int32_t context, int32_t* pixelType,
                                     tQZVIDEOEXTENSION* format, int32_t size[2]) {
  int32_t type = 0, frame[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION ext{};
  const double rate = project ? Project_GetVideoFormat(project, context, &type, &ext, frame, &rotation, &stereo,
                                                       nullptr)
                              : 0.0;
  // The preview size is the context's: the frame over its divisors while they apply.
  int32_t preview[2] = {frame[0], frame[1]};
  double previewRate = 0.0;
  int32_t effective = 0;
  if (project && SUCCEEDED(Project_GetPreviewFrameInfo(project, context, preview, &previewRate, nullptr, nullptr,
                                                       &effective))) {
    for (int32_t& side : preview) side = std::max(kMinPreviewSide, side);
  }
  if (rotation == 1 || rotation == 3) std::swap(preview[0], preview[1]);
  if (preview[1] != frame[(rotation == 1 || rotation == 3) ? 0 : 1]) ext.fieldWord = 0;
  if (pixelType) *pixelType = type;
  if (format) *format = ext;
  if (size) {
    size[0] = preview[0];
    size[1] = preview[1];
  }
  return rate;
}

HRESULT VideoPreview_ApplyVideoFormat(QZPROJECT* project, int32_t pixelType, double frameRate,
                                      const tQZVIDEOEXTENSION* format) {
  VideoPreviewWindow* w = W();
  if (!w || !project) return S_OK;
  VideoPreview_HoldOutputs();
  if (pixelType || frameRate > 0.0 || format) {
    if (QZVIDEOCONTEXT* c = Project_LockVideoContext(project, 0, 1)) {
      Project_SetVideoFormat(project, 0, pixelType, format, nullptr, nullptr, nullptr, nullptr, frameRate);
      Project_UnlockVideoContext(project, c, 1, TRUE);
    }
  }
  int32_t type = 0, size[2] = {0, 0};
  tQZVIDEOEXTENSION ext{};
  const double rate = VideoPreview_GetPreviewFormat(project, 0, &type, &ext, size);
  if (IQzAXVideoPreview* o = Output(kTimelineOutput)) {
    const BITMAPINFOHEADER header = HeaderFor(type, size[0], size[1]);
    o->SetFormat(&header, &ext);
    o->SetFrameRate(rate);
    o->SetOutputRotation(Project_GetActiveRotation(project));
    int32_t quality = 0;
    double gamma = 0.0;
    int32_t s[2] = {0, 0}, pf = 0;
    double r = 0.0;
    Project_GetPreviewFrameInfo(project, 0, s, &r, &pf, &gamma, &quality);
    o->SetResampleQuality(quality);
  }
  VideoPreview_Relayout(0, 0);
  VideoPreview_ReleaseOutputs();
  return S_OK;
}

double VideoPreview_SetFrameRate(double rate) {
  IQzAXVideoPreview* o = Output(kTimelineOutput);
  if (!o) return 0.0;
  double rates[2] = {0.0, 0.0};
  o->GetFrameRates(rates);
  if (rates[0] != rate) {
    o->SetFrameRate(rate);
    VideoPreview_Invalidate(2, 0);
  }
  return rates[0];
}

void VideoPreview_SetActiveOutput(int32_t output, const int32_t* mediaSize, const tQZVIDEOEXTENSION* format,
                                  int32_t) {
  VideoPreviewWindow* w = W();
  if (!w || output == w->activeOutput) return;
  w->activeOutput = output;
  RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshShownOutputBit);
  if (output == kTrimmerOutput && mediaSize && w->ownerRecords[1].project) {
    QZPROJECT* project = w->ownerRecords[1].project;
    if (QZVIDEOCONTEXT* c = Project_LockVideoContext(project, 1, 1)) {
      Project_SetVideoFormat(project, 1, 28, format, mediaSize, nullptr, nullptr, nullptr,
                             format ? format->frameRate : 0.0);
      Project_UnlockVideoContext(project, c, 1, TRUE);
    }
  }
  VideoPreview_Invalidate(0, 0);
  VideoPreview_Relayout(0, 0);
  if (output == kTrimmerOutput)
    RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshTrimmerBit);
  else
    VideoPreview_ShowFrameAt(-1, kTimelineOutput, 0, 0);
}

HRESULT VideoPreview_PushMediaSource(IUnknown* source, MediaStream* stream, int32_t sticky) {
  VideoPreviewWindow* w = W();
  if (!w || !Output(kTrimmerOutput)) return 1;
  if (w->mediaDepth > 0 && w->mediaSources[w->mediaDepth - 1] == source) {
    w->mediaSticky[w->mediaDepth - 1] |= sticky;
    // A stopped media play leaves output 1 on its (empty) timeline: the
    // source is set again so that the frame asked for next is the media's.
    if (w->activeOutput != kTrimmerOutput || !w->mediaSourceRead) ShowMediaSource(w, source, stream);
    return 1;
  }
  if (w->mediaDepth >= kPreviewMediaStackSize) return kMediaStackFull;
  if (w->mediaDepth > 0) ShowMediaSource(w, nullptr, nullptr);
  if (source) source->AddRef();
  w->mediaSources[w->mediaDepth] = source;
  w->mediaStreams[w->mediaDepth] = stream;
  w->mediaSticky[w->mediaDepth] = sticky;
  ++w->mediaDepth;
  ShowMediaSource(w, source, stream);
  return 1;
}

int32_t VideoPreview_PopMediaSource(int32_t clearAll, int32_t keepShown) {
  VideoPreviewWindow* w = W();
  if (!w || !Output(kTrimmerOutput)) return 0;
  if (clearAll) {
    ShowMediaSource(w, nullptr, nullptr);
    for (int i = 0; i < w->mediaDepth; ++i)
      if (w->mediaSources[i]) w->mediaSources[i]->Release();
    w->mediaDepth = 0;
    return 0;
  }
  if (w->mediaDepth == 0) return 0;
  const int top = w->mediaDepth - 1;
  if (w->mediaDepth == 1 && w->mediaSticky[0] && (g_previewPrefs.trimmerOwnDisplay || keepShown)) {
    ShowMediaSource(w, w->mediaSources[0], w->mediaStreams[0]);
    if (!keepShown) VideoPreview_SetActiveOutput(kTimelineOutput, nullptr, nullptr, 0);
    return w->mediaDepth;
  }
  if (w->mediaSources[top]) w->mediaSources[top]->Release();
  w->mediaSources[top] = nullptr;
  w->mediaStreams[top] = nullptr;
  --w->mediaDepth;
  if (w->mediaDepth > 0)
    ShowMediaSource(w, w->mediaSources[w->mediaDepth - 1], w->mediaStreams[w->mediaDepth - 1]);
  else
    ShowMediaSource(w, nullptr, nullptr);
  return w->mediaDepth;
}

void VideoPreview_PlayMediaOutput(int32_t play) {
  IQzAXVideoPreview* o = W() ? Output(kTrimmerOutput) : nullptr;
  if (!o) return;
  if (play) {
    o->PlayMedia();
    W()->mediaSourceRead = W()->mediaDepth > 0 ? 1 : 0;
    return;
  }
  o->StopMedia();
  W()->mediaSourceRead = 0;
}

void VideoPreview_SetLoopRegion(int32_t enable, int64_t position, int64_t start, int64_t length) {
  if (!W()) return;
  if (start >= 0 && length >= 0 && position > start + length) enable = 0;
  for (int i = 0; i < kPreviewOutputCount; ++i)
    if (IQzAXVideoPreview* o = Output(i)) o->SetLoopRegion(enable, start, length);
}

int32_t VideoPreview_CanBuildRamPreview() {
  if (!W() || (TransportClient_GetState() & (kTransportPlaying | kTransportPreviewPlaying))) return 0;
  int64_t start = 0, length = 0;
  VideoPreview_Timeline()->LoopRegion(&start, &length);
  return g_appPrefs.video.maxVideoRamBufferMiB > 0 && g_appPrefs.video.enableDynamicVideoCaching && length > 0 ? 1 : 0;
}

HRESULT VideoPreview_BuildRamPreview() {
  VideoPreviewWindow* w = W();
  if (!VideoPreview_CanBuildRamPreview()) return S_FALSE;
  int64_t start = 0, length = 0;
  VideoPreview_Timeline()->LoopRegion(&start, &length);
  if (length <= 0) return S_FALSE;
  IQzAXVideoPreview* o = Output(kTimelineOutput);
  if (!o) return S_FALSE;
  const double rate = Project_GetVideoFrameRate(w->ownerRecords[0].project, 0);
  ++g_pendingRamPreviews;
  w->prerenderStart = start;
  return o->PrerenderRange(start, length, rate);
}

int32_t VideoPreview_PendingRamPreviews() { return g_pendingRamPreviews; }

void VideoPreview_OnPrerenderProgress(WPARAM phase, LPARAM frame) {
  VideoPreviewWindow* w = W();
  if (!w) return;
  const double rate = Project_GetVideoFrameRate(w->ownerRecords[0].project, 0);
  const int64_t time = rate > 0 ? static_cast<int64_t>(std::floor(frame * 1e7 / rate + 1e-5)) : 0;
  if (phase == 2) {
    w->prerendering = 0;
    if (g_pendingRamPreviews > 0) --g_pendingRamPreviews;
    return;
  }
  w->prerendering = 1;
  VideoPreview_Timeline()->MoveCursor(time);
}

int32_t VideoPreview_IsPrerendering() {
  VideoPreviewWindow* w = W();
  return w ? w->prerendering : 0;
}

void VideoPreview_RefreshWhilePrerendering() {
  if (VideoPreview_IsPrerendering()) VideoPreview_ShowFrameAt(-1, kTimelineOutput, 0, 1);
}

int32_t VideoPreview_HasRoomForFrames() {
  VideoPreviewWindow* w = W();
  CVideoServices* services = GetVideoServices();
  CImageBufferPool* pool = services ? services->GetImageBufferPool() : nullptr;
  if (!w || !pool) return 1;
  int32_t type = 0, size[2] = {0, 0};
  VideoPreview_GetPreviewFormat(w->ownerRecords[0].project, 0, &type, nullptr, size);
  const uint64_t frameBytes = uint64_t(std::max(1, size[0])) * uint64_t(std::max(1, size[1])) * 4u;
  const uint64_t budget = uint64_t(std::max(0, g_appPrefs.video.maxVideoRamBufferMiB)) << 20;
  uint64_t inUse = 0;
  pool->GetTotalBytes(&inUse);
  return budget > inUse && (budget - inUse) / frameBytes > uint64_t(kRoomFrames) ? 1 : 0;
}

int32_t VideoPreview_SetFrameCallback(PreviewFrameTapFn callback, void* user) {
  IQzAXVideoPreview* o = Output(kTimelineOutput);
  if (!o) return 1;
  return o->SetFrameCallback(callback, user);
}

int32_t VideoPreview_GetActiveOutput() {
  VideoPreviewWindow* w = W();
  return w ? w->activeOutput : -1;
}

int32_t VideoPreview_IsOutputShown(int32_t output) {
  VideoPreviewWindow* w = W();
  if (!w || w->activeOutput < 0) return 0;
  return g_previewPrefs.trimmerOwnDisplay || output == w->activeOutput ? 1 : 0;
}

int32_t VideoPreview_IsPreviewObjectShown(IQzAXVideoPreview* preview) {
  VideoPreviewWindow* w = W();
  if (!w) return 0;
  for (int i = 0; i < kPreviewOutputCount; ++i)
    if (w->outputs[i].preview == preview) return VideoPreview_IsOutputShown(i);
  return 0;
}

int32_t VideoPreview_HasMediaDisplaySize() {
  VideoPreviewWindow* w = W();
  return w && w->mediaDisplaySize[0] && w->mediaDisplaySize[1] ? 1 : 0;
}

IQzAXVideoPreview* VideoPreview_GetOutputObject(int32_t output) { return Output(output); }

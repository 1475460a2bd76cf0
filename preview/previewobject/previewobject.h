// The preview object's class, shared by the files that make it up: the
// object and its command queue (previewobject.cpp), the playback loops
// (previewloops.cpp), the frame pipeline (previewpipeline.cpp), the drawing
// and guide overlays (previewdisplay.cpp) and the picture overlays
// (previewoverlays.cpp).
#pragma once

#include <windows.h>
#include <vfw.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "preview/previewobject/previewcaptions.h"
#include "preview/previewobject/previewhost.h"
#include "preview/previewobject/previewtiming.h"
#include "preview/previewobject/vmrgraph.h"
#include "preview/previewobject/videopreview.h"

// Command types of the queue.
enum PreviewCommandType : int32_t {
  kCmdNone = 0,
  kCmdFollowTimeline = 1,
  kCmdPrerender = 2,
  kCmdNotePosition = 3,
  kCmdShowFrame = 4,
  kCmdIdleTimeline = 5,
  kCmdStopTimeline = 6,
  kCmdFollowMedia = 7,
  kCmdNoteMediaPosition = 8,
  kCmdIdleMedia = 9,
  kCmdStopMedia = 10,
  kCmdHold = 11,
  kCmdResumed = 12,
  kCmdQuit = 13,
};

struct PreviewCommand {
  int32_t type;
  uint32_t ticket;  // a waited command's number, which its waiter looks for among the done ones (0: nobody waits)
  int64_t a;  // a time, or a range start
  int64_t b;  // a range length
  double rate;
};
static_assert(sizeof(PreviewCommand) == 32, "command record is 32 bytes");

// The overlay settings (under the object lock).
struct PreviewOverlays {
  int32_t grid;
  uint8_t gridSettings[32];
  int32_t safeAreas;
  uint8_t safeSettings[56];
  int32_t channel;      // -1 none, 0 blue, 1 green, 2 red, 3 alpha
  int32_t channelMode;  // 0 in colour, 1 as grayscale
  int32_t storedWord;
  int32_t multicamCells;
  int32_t multicamActive;
};

// What one render-and-show reports.
struct PreviewShowResult {
  int32_t onTime;
  int32_t costMs;
  int64_t shownFrame;
};

// A 32-bit copy of one of the engine's frames (studio RGB, `sourceBits` 32
// or 24) made what the screen shows, in place (kernel/dib/qzvideolevels.h): a
// 32-bit frame laid over black, a 24-bit one's copy as it is (its alpha
// means nothing); computer RGB either way.
void PreviewDisplay_ToScreen(BYTE* bgra, int32_t stride, int32_t width, int32_t height, int32_t sourceBits);

class CQzAXVideoPreview2 final : public IQzAXVideoPreview {
 public:
  CQzAXVideoPreview2();
  ~CQzAXVideoPreview2();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IQzAXVideoPreview
  HRESULT STDMETHODCALLTYPE Initialize(HWND window, PreviewInitParams* params, IQzPreviewClock* clock) override;
  HRESULT STDMETHODCALLTYPE PlayTimeline() override;
  HRESULT STDMETHODCALLTYPE StopTimeline() override;
  HRESULT STDMETHODCALLTYPE IdleTimeline() override;
  HRESULT STDMETHODCALLTYPE CuePosition(int64_t time) override;
  HRESULT STDMETHODCALLTYPE ShowTimelineFrame(int64_t time) override;
  HRESULT STDMETHODCALLTYPE Hold() override;
  HRESULT STDMETHODCALLTYPE Resume() override;
  HRESULT STDMETHODCALLTYPE PrerenderRange(int64_t start, int64_t length, double rate) override;
  HRESULT STDMETHODCALLTYPE Reserved12(int64_t, int64_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMediaStream(IUnknown* stream, const tQZVIDEOEXTENSION* extension) override;
  HRESULT STDMETHODCALLTYPE SetMediaRotation(int32_t rotation) override;
  HRESULT STDMETHODCALLTYPE PlayMedia() override;
  HRESULT STDMETHODCALLTYPE StopMedia() override;
  HRESULT STDMETHODCALLTYPE IdleMedia() override;
  HRESULT STDMETHODCALLTYPE SetMediaPosition(int64_t time) override;
  HRESULT STDMETHODCALLTYPE Reserved19(int64_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMediaClock(IQzPreviewClock* clock) override;
  HRESULT STDMETHODCALLTYPE SetFormat(const BITMAPINFOHEADER* header, const tQZVIDEOEXTENSION* extension) override;
  HRESULT STDMETHODCALLTYPE SetFrameRate(double rate) override;
  HRESULT STDMETHODCALLTYPE SetOutputRotation(int32_t rotation) override;
  HRESULT STDMETHODCALLTYPE SetResampleQuality(int32_t quality) override;
  HRESULT STDMETHODCALLTYPE SetOutputRect(const RECT* rect) override;
  HRESULT STDMETHODCALLTYPE SetWindow(HWND window) override;
  HRESULT STDMETHODCALLTYPE SetTimelineClock(IQzPreviewClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetFrameRates(double* rates) override;
  HRESULT STDMETHODCALLTYPE Reserved30(int64_t, int64_t) override { return E_NOTIMPL; }
  int32_t STDMETHODCALLTYPE IsIdle() override { return busy_.load() ? 0 : 1; }
  HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) override;
  HRESULT STDMETHODCALLTYPE SetOverlay(int32_t type, int32_t enable, PreviewOverlayData data) override;
  HRESULT STDMETHODCALLTYPE SetSourceMode(int32_t timeline) override;
  HRESULT STDMETHODCALLTYPE Reserved35(int64_t, int64_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved36(uint8_t* record16, int32_t* word) override;
  HRESULT STDMETHODCALLTYPE SetLoopRegion(int32_t enable, int64_t start, int64_t length) override;
  HRESULT STDMETHODCALLTYPE SetFrameCallback(PreviewFrameTapFn callback, void* user) override;

  void SetFrameLog(PreviewFrameLogFn log, void* user);
  // For the loops and the pipeline (worker thread).
  bool CommandQueued();
  int64_t ReadClock();
  // Renders and shows the frame at `time` (previewpipeline.cpp).
  PreviewShowResult RenderAndShow(int64_t time, bool prefetch, bool playing, bool firstFrame);
  // Draws a processed frame into the output rectangle (previewdisplay.cpp):
  // a frame of the engine's (studio RGB) made computer RGB for the screen, a
  // fill colour (`studioLevels` false) as it is.
  HRESULT DrawFrame(const BITMAPINFOHEADER* header, const BYTE* pixels, int32_t stride, bool studioLevels = true);

 private:
  // DrawFrame's drawing of the picture in the display mode (previewdisplay.cpp).
  HRESULT DrawPicture(const BITMAPINFOHEADER* header, const BYTE* pixels, int32_t stride, bool studioLevels,
                      int32_t mode, const RECT& rect, int32_t fieldWord, int32_t grid, int32_t safe);
  friend struct PreviewLoops;
  static DWORD WINAPI WorkerMain(void* self);
  void WorkerLoop();
  void Execute(const PreviewCommand& command);
  bool TakeCommand(PreviewCommand* out);
  bool IsQueued(int32_t type);
  int32_t FollowToPark();
  void SetState(int32_t type);
  HRESULT Queue(const PreviewCommand& command, bool wait);
  // The worker has run the waited command (or ended): its waiter, and any
  // that waits inside that waiter's wait, looks again.
  void CompleteWait(const PreviewCommand& command);
  bool TicketDone(uint32_t ticket);
  void RemoveQueued(int32_t type);
  void EmptyPresentation();
  void Post(UINT message, WPARAM wParam, LPARAM lParam);
  void ReleaseTimelineSource();
  void ShutdownWorker();
  bool Initialised() const { return initialised_ != 0; }
  void FollowLoop(bool media);
  void BenchmarkLoop(double rate);
  void PrerenderLoop(int64_t start, int64_t length, double rate);
  void FallBehind(int32_t onTime, int32_t cost);
  void EndFallBehindWarning();
  double NominalRate();
  // Caption overlay payloads (under the lock) and the screen to draw (false: captions off).
  void SetCaptionPayload(int32_t kind, int32_t channel, const wchar_t* text, size_t length);
  bool UpdateCaptionScreen(CaptionScreen* screen);
  // While playing: the caption in effect at the played frame's time, from the host.
  void FollowCaptions(IPreviewHost* host, int64_t time);
  // Mode 3: the frame pushed to the VMR-9 graph; a failure means the graph cannot show it.
  HRESULT PresentVmr(const BITMAPINFOHEADER* header, const BYTE* pixels, int32_t stride, const RECT& rect);
 public:
  // The VMR-9 graph's state (tests): its kept status and the samples it delivered; E_PENDING without a graph.
  HRESULT VmrStatus(LONG* delivered);
  // How many caption texts were decoded onto the caption screen (tests).
  int32_t CaptionDecodes() const { return captionDecodes_.load(); }
 private:
  HRESULT ProcessFrame(const BITMAPINFOHEADER* header, BYTE* pixels, int32_t stride, double gamma,
                       const PreviewOverlays& overlays, int32_t tapFlags, bool playing);
  void FillOutput(const float bgr[3]);
  // RenderAndShow's steps (previewpipeline.cpp).
  struct ShowAttempt;
  bool ShowableRect(RECT* rect);
  void ShowTimelineFrame(int64_t n, double rate, const PreviewOverlays& overlays, bool prefetch, bool playing,
                         PreviewShowResult* result, ShowAttempt* attempt);
  void PrepareAhead(int64_t chosen, double rate, bool playing);
  double MediaReduction(const RECT& rect);
  void ShowMediaFrame(int64_t n, double rate, const RECT& rect, const PreviewOverlays& overlays, bool playing,
                      PreviewShowResult* result, ShowAttempt* attempt);
  void FinishShow(const ShowAttempt& attempt);

  // Worker control.
  HANDLE queueEvent_ = nullptr;
  HWND window_ = nullptr;
  HANDLE wakeEvent_ = nullptr;
  HANDLE doneEvent_ = nullptr;
  // Set while the GUI thread waits for the worker: a show-frame's delay ends
  // at once (no newer position can come while it waits).
  HANDLE hurryEvent_ = nullptr;
  std::atomic<int32_t> state_{0};
  PreviewCommand parked_{};
  int32_t lastStatus_ = -1;
  HANDLE thread_ = nullptr;
  CRITICAL_SECTION queueLock_;
  std::deque<PreviewCommand> queue_;
  int32_t taken_ = kCmdNone;  // under queueLock_: the command the worker took last
  // Under queueLock_: the last waited command's number, the last one run, and
  // whether the worker has taken its quit while its end is waited for (the
  // waits of the commands it left count as done; later commands are not queued).
  uint32_t lastTicket_ = 0;
  uint32_t doneTicket_ = 0;
  bool workerEnded_ = false;
  int32_t initialised_ = 0;
  std::atomic<int32_t> sourceMode_{1};

  // Timeline source.
  void* owner_ = nullptr;
  int32_t drawDibOpen_ = 0;
  double timelineRate_ = 0.0;
  tQZVIDEOEXTENSION extension_{};
  double shownAspect_ = 1.0;  // pixel aspect of the frame being processed
  // The VMR-9 display (mode 3), made and used on the drawing path.
  std::unique_ptr<VMRGraph> vmr_;
  RECT vmrRect_{};
  HWND vmrWindow_ = nullptr;
  BITMAPINFOHEADER format_{};
  int32_t rotation_ = 0;
  int32_t resampleQuality_ = 0;
  PreviewGetFrameFn getFrame_ = nullptr;
  PreviewReleaseFrameFn releaseFrame_ = nullptr;
  PreviewPrefetchFn prefetch_ = nullptr;
  PreviewPrepareFn prepare_ = nullptr;
  int64_t lastPrepared_ = -1;  // the furthest frame whose sources were made ready while playing
  int64_t gapNext_ = -1;       // the first frame of the ones a skip passed over not made ready yet (-1: none)
  int64_t gapLast_ = -1;       // and the last of them
  PreviewFrameStateFn frameState_ = nullptr;
  HANDLE clockMutex_ = nullptr;
  IQzPreviewClock* timelineClock_ = nullptr;
  IQzPreviewClock* mediaClock_ = nullptr;
  HDRAWDIB drawDib_ = nullptr;
  CImageBufferPool* pool_ = nullptr;
  int32_t lookAhead_ = 0;
  bool sourceTaken_ = false;

  // Measured intervals (under the clock mutex).
  int32_t intervalCount_ = 0;
  int64_t intervals_[kPreviewIntervalRing] = {};

  RECT outputRect_{};
  std::atomic<int64_t> lastPosition_{0};

  // Fall-behind state.
  int32_t warningShown_ = 0;
  int32_t lateCount_ = 0;
  int32_t costCount_ = 0;
  int32_t costs_[kPreviewCostRing] = {};
  int32_t countdown_ = 0;
  int32_t threshold_ = 0;

  CRITICAL_SECTION lock_;  // guards everything below
  IQzReadVideoStream* mediaStream_ = nullptr;
  int32_t mediaExtensionValid_ = 0;
  tQZVIDEOEXTENSION mediaExtension_{};
  double mediaRate_ = 1.0;
  int32_t mediaRotation_ = 0;
  PreviewOverlays overlays_{};
  int32_t loopOn_ = 0;
  int64_t loopStart_ = 0;
  int64_t loopLength_ = 0;
  PreviewFrameTapFn tap_ = nullptr;
  void* tapUser_ = nullptr;
  std::atomic<int32_t> busy_{0};
  int32_t captionChannel_ = -1;
  int32_t captionDirty_ = 0;
  std::wstring captionText_;
  std::wstring captionDecoded_;
  CaptionScreen captionScreen_{};
  std::unique_ptr<CCLib::CC608Screen> captionDecoder_;
  std::atomic<int32_t> captionDecodes_{0};
  PreviewFrameLogFn frameLog_ = nullptr;
  void* frameLogUser_ = nullptr;

  ULONG refs_ = 0;
};

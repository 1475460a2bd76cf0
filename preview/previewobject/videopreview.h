// The preview object: turns positions on a time line into pictures in one
// window. The preview window keeps one per output (0 the timeline, 1 the
// trimmer's media) and drives it through IQzAXVideoPreview; a worker thread
// ("VideoRender") runs a queue of small commands (follow the transport, show
// one frame, prerender a range, stop, hold), renders each frame through the
// frame callbacks the window hands over at initialisation and draws it into
// the window. Worker threads reach the window only through posted messages.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/dib/qzvideoextension.h"

class CImageBuffer;
class CImageBufferPool;
struct IQzReadVideoStream;

// Messages the preview object posts to its output window.
constexpr UINT WM_VIDEOPREVIEW_STATUS = 1912;         // 0, frame status 0..3 (only when it changes)
constexpr UINT WM_VIDEOPREVIEW_SNAPSHOT_DONE = 1913;  // 1 success / 0 failure, path or 0
constexpr UINT WM_VIDEOPREVIEW_PLAYSTATE = 1914;      // 0, 1 following started / 0 stopped
constexpr UINT WM_VIDEOPREVIEW_PRERENDER = 1915;      // 0 first, 1 further progress, 2 done; frame number
constexpr UINT WM_VIDEOPREVIEW_POSITION = 1916;       // 0, 0 (read the position with GetPosition)
constexpr UINT WM_VIDEOPREVIEW_FALLING_BEHIND = 32949;  // suggested quality, suggested size mode
constexpr UINT WM_VIDEOPREVIEW_KEEPING_UP = 32956;

// Frame statuses of WM_VIDEOPREVIEW_STATUS; only kPreviewStatusDrawn is drawn.
constexpr int32_t kPreviewStatusNoDevicePicture = 0;
constexpr int32_t kPreviewStatusDeviceOnly = 1;
constexpr int32_t kPreviewStatusDrawn = 2;
constexpr int32_t kPreviewStatusNothing = 3;

// Answers of the get-frame callback besides failures.
constexpr HRESULT kPreviewFrameDelivered = S_OK;
constexpr HRESULT kPreviewNoNewPicture = 1;

// What the get-frame callback writes besides the frame.
struct PreviewFrameInfo {
  float fill[4];       // blue, green, red, alpha fractions: the colour to show without a frame
  int32_t fillSet;     // the fill colour was written
  double pixelAspect;  // of the delivered frame
};

// The frame callbacks of the render engine. `owner` is the owner context
// ({project, output index}) the window passed.
// Get frame: the frame number at the output's rate and its time; the header
// is copied out, the pixels and the buffer are the caller's until released.
using PreviewGetFrameFn = HRESULT (*)(int64_t frame, int64_t time, void* owner, BITMAPINFOHEADER* header,
                                      double* gamma, const tQZVIDEOEXTENSION* extension, BYTE** pixels,
                                      int32_t* stride, CImageBuffer** buffer, PreviewFrameInfo* info, int32_t mode,
                                      void* deviceFrame, int32_t view, int32_t viewCount, int32_t windowPass,
                                      int32_t* costMs);
using PreviewReleaseFrameFn = void (*)(void* owner, const BITMAPINFOHEADER* header, BYTE* pixels,
                                       CImageBuffer* buffer);
using PreviewPrefetchFn = void (*)(void* owner, int64_t frame, int32_t view, int32_t viewCount, int32_t windowPass);
// Makes the sources of a frame shown `dueIn` 100-ns units from now ready to
// read (an event starting there gets its decoder placed); nothing is rendered.
using PreviewPrepareFn = void (*)(void* owner, int64_t frame, int64_t dueIn);
// Non-zero when that frame need not be chosen now (it still has to be rendered).
using PreviewFrameStateFn = int32_t (*)(void* owner, int64_t frame, int32_t windowPass, int32_t reserved);

// A position source: GetPosition writes the current playback position (100-ns units).
struct IQzPreviewClock : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) = 0;
};

// What Initialize takes (the caller owns it).
struct PreviewInitParams {
  const BITMAPINFOHEADER* header;       // not read by the object
  const tQZVIDEOEXTENSION* extension;
  double frameRate;
  int32_t rotation;                     // 0..3
  int32_t reserved;
  PreviewGetFrameFn getFrame;
  PreviewReleaseFrameFn releaseFrame;
  PreviewPrefetchFn prefetch;
  PreviewFrameStateFn frameState;
  void* owner;
  IQzPreviewClock* timelineClock;
  IQzPreviewClock* mediaClock;
  // The engine's image buffer pool (conversions and scaled drawing) and its
  // look-ahead count (frames rendered ahead while playing; 0 none).
  CImageBufferPool* pool;
  int32_t lookAhead;
  PreviewPrepareFn prepare;  // may be null
};

// Overlay types of SetOverlay.
constexpr int32_t kPreviewOverlayGrid = 1;
constexpr int32_t kPreviewOverlaySafeAreas = 2;
constexpr int32_t kPreviewOverlayChannel = 3;
constexpr int32_t kPreviewOverlayWord = 4;
constexpr int32_t kPreviewOverlayMulticam = 5;
constexpr int32_t kPreviewOverlayCaptions = 6;
// Caption payload {kind, channel, text...}: kind 0 selects the channel, any other kind sets its text.
constexpr int32_t kPreviewCaptionSelectChannel = 0;
constexpr int32_t kPreviewCaptionText = 1;
constexpr size_t kPreviewCaptionTextMax = 3999;

struct PreviewOverlayData {
  const void* data;
  uint32_t size;
};

// The tap that sees every processed frame: user word, header (null when only
// asked whether the window copy is wanted), gamma, pixels, stride, playing, reserved.
using PreviewFrameTapFn = int32_t (*)(void* user, const BITMAPINFOHEADER* header, double gamma, const BYTE* pixels,
                                      int32_t stride, int32_t playing, int32_t reserved);

// {27CB5D09-F8D4-465F-AEF0-D04951C2116A}
extern const IID IID_IQzAXVideoPreview;

// Slots in order. A slot that needs an initialised object answers E_FAIL before Initialize.
struct IQzAXVideoPreview : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(HWND window, PreviewInitParams* params, IQzPreviewClock* clock) = 0;
  virtual HRESULT STDMETHODCALLTYPE PlayTimeline() = 0;
  virtual HRESULT STDMETHODCALLTYPE StopTimeline() = 0;
  virtual HRESULT STDMETHODCALLTYPE IdleTimeline() = 0;
  virtual HRESULT STDMETHODCALLTYPE CuePosition(int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowTimelineFrame(int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE Hold() = 0;
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE PrerenderRange(int64_t start, int64_t length, double rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved12(int64_t a, int64_t b) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaStream(IUnknown* stream, const tQZVIDEOEXTENSION* extension) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaRotation(int32_t rotation) = 0;
  virtual HRESULT STDMETHODCALLTYPE PlayMedia() = 0;
  virtual HRESULT STDMETHODCALLTYPE StopMedia() = 0;
  virtual HRESULT STDMETHODCALLTYPE IdleMedia() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaPosition(int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved19(int64_t a) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaClock(IQzPreviewClock* clock) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFormat(const BITMAPINFOHEADER* header, const tQZVIDEOEXTENSION* extension) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFrameRate(double rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOutputRotation(int32_t rotation) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetResampleQuality(int32_t quality) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOutputRect(const RECT* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWindow(HWND window) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimelineClock(IQzPreviewClock* clock) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameRates(double* rates) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved30(int64_t a, int64_t b) = 0;
  virtual int32_t STDMETHODCALLTYPE IsIdle() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOverlay(int32_t type, int32_t enable, PreviewOverlayData data) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSourceMode(int32_t timeline) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved35(int64_t a, int64_t b) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved36(uint8_t* record16, int32_t* word) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLoopRegion(int32_t enable, int64_t start, int64_t length) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFrameCallback(PreviewFrameTapFn callback, void* user) = 0;
};

// One frame the follow loop showed: the position asked for, the frame shown
// (-1 when nothing was drawn), the clock read after it was drawn, whether it
// was on time and its render cost.
struct PreviewFrameLogEntry {
  int64_t askedTime;
  int64_t shownFrame;
  int64_t clockAfter;
  int32_t onTime;
  int32_t costMs;
};
using PreviewFrameLogFn = void (*)(void* user, const PreviewFrameLogEntry& entry);
// Sets the log of followed frames of a preview object made here (measurements
// and tests; called on the worker). E_INVALIDARG for a null object.
HRESULT VideoPreview_SetFrameLog(IQzAXVideoPreview* preview, PreviewFrameLogFn log, void* user);

// Makes a preview object with one reference; E_OUTOFMEMORY (and null) when none can be made.
HRESULT QzAXFunc_GetVideoPreviewClass2(IQzAXVideoPreview** out);

// Preview objects alive and worker threads running, over the whole process
// (a clean shutdown leaves both at 0).
int32_t VideoPreview_CountLiveObjects();
int32_t VideoPreview_CountRunningWorkers();

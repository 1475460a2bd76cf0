// The frame entry points: the doors through which the rest of the program
// asks the video engine for a frame of a project's video context (index 0 the
// timeline, 1 the trimmer). Each one prepares a renderer for the context and
// the frame (VideoFrame_GetRenderer), describes the frame in a request, looks
// it up, queues it or renders it through the video services, and gives the
// renderer back.
//
// Frame numbers count at the context's frame rate; times are 100-ns units.
// Result 1 (kVideoFrameNone) means there is no frame: nothing to show, or,
// for a native-format request, that the caller must render and encode it.
//
// They run on any thread (preview worker, render streams, plug-ins, GUI); the
// project lock is held in read mode only while the sub-frame lists are built,
// the context's lock only while its settings are copied, and a context that
// changed during the build is prepared again.
//
// A multicam grid request (the preview's window pass) renders the take grid
// (video/compositing/takegrid.h) instead of the timeline while multicamera
// editing is on; only the preview asks for it, so a render to file never gets it.
//
// How it stands meanwhile: the project keeps no edit-point view record (the
// edit-point path is never taken), and the effect source request knows owner
// kinds 1, 2, 4, 9 and 11 (others have no frame).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"
#include "video/layers/framesource.h"
#include "video/compositing/rendersettings.h"  // RendererSettings_FromVideoContext, VideoFrameContextRef, VideoFrameRequest

struct QZPROJECT;
struct QZVIDEOCONTEXTSETTINGS;
class CImageBuffer;
class CImageBufferPool;
class CRenderer;

constexpr HRESULT kVideoFrameNone = 1;
// Second-pass selectors: none, the frame with its effects bypassed, else an auxiliary source.
constexpr int32_t kSecondPassNone = -1;
constexpr int32_t kSecondPassEffectsBypassed = 0;
// VideoFrame_Get flags.
constexpr uint32_t kVideoFrameUseNativeFormat = 0x1;
// Context indexes.
constexpr int32_t kVideoContextTimeline = 0;
constexpr int32_t kVideoContextTrimmer = 1;

// Prepares a renderer for the frame from a copy of the context's settings.
// 1 (and no renderer) when the project has no video tracks, the context's
// bus switch is on, or the video bus is muted by automation at the time.
// The preview window's request (`multicamGrid` set, no source) shows the
// take grid while multicamera editing is on, and the dragged edges' frames
// while a video event's edge is dragged (the project's edge preview): one
// edge fills the frame, two stand side by side.
HRESULT VideoFrame_PrepareRenderer(CRenderer** out, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS& context,
                                   int64_t time, int64_t frame, int32_t secondPass, const FrameSourceSelector* source,
                                   int32_t multicamGrid, int32_t usePrerendered, int32_t keepRenderPixelType);
// The same from the project's context, retried until the context did not
// change during the preparation. The trimmer's context without a format
// answers 1; the timeline's is waited for.
HRESULT VideoFrame_GetRenderer(CRenderer** out, QZPROJECT* project, int32_t contextIndex, int64_t frame,
                               int32_t usePrerendered, int32_t multicamGrid, int32_t secondPass,
                               const FrameSourceSelector* source, int32_t keepRenderPixelType);

// The finished frame. Every output may be null except `buffer`, which the
// caller always passes and gives back (ImageBuffer_ReleaseCallback or the
// pool's Release). `failureColour` (B, G, R, A) is the preference colour
// after a failure and zero otherwise. `nativeFormat` (a device's request of
// kNativeFormatRequestBytes) counts only with kVideoFrameUseNativeFormat.
HRESULT VideoFrame_Get(int64_t frame, VideoFrameContextRef* context, BITMAPINFOHEADER* header, double* gamma,
                       BYTE** pixels, int32_t* stride, double* pixelAspect, CImageBuffer** buffer,
                       float failureColour[4], int32_t* sourceInfo, uint32_t flags, const void* nativeFormat,
                       int32_t usePrerendered, int32_t secondPass, const FrameSourceSelector* source,
                       int32_t swapRedBlue, int32_t keepRenderPixelType, int32_t rotate, int32_t viewIndex,
                       int32_t viewCount, int32_t multicamGrid, int32_t* renderMilliseconds);
// Queues a background render of the frame (nothing when `busy`, when an
// effect is not thread-safe, or when the frame is queued, rendering or cached).
void VideoFrame_QueueRender(VideoFrameContextRef* context, int64_t frame, int32_t viewIndex, int32_t viewCount,
                            int32_t busy, int32_t usePrerendered, int32_t multicamGrid, int32_t secondPass);
// Makes the sources the frame would read ready to read for a render `dueIn`
// 100-ns units from now (an event starting there gets its decoder placed
// ahead); renders and reads nothing.
void VideoFrame_PrepareSources(VideoFrameContextRef* context, int64_t frame, int64_t dueIn, int32_t usePrerendered,
                               int32_t multicamGrid, int32_t secondPass);
// 1 when a background render would be queued (always with `busy`).
int32_t VideoFrame_NeedsRender(VideoFrameContextRef* context, int64_t frame, int32_t busy, int32_t usePrerendered,
                               int32_t multicamGrid, int32_t secondPass);

// The frame an effect's input clip sees at `time` (relative to the owner).
// 0 with a frame (possibly blank, transparent black), 1 when the source has
// no frame there. View count 0 means 2 for a stereoscopic context, else 1.
HRESULT VideoFrame_GetForEffectSource(int64_t time, const VideoFxOwnerRef& owner, int32_t clipKind,
                                      VideoFrameContextRef* context, int32_t swapRedBlue, int32_t viewIndex,
                                      int32_t viewCount, BITMAPINFOHEADER* header, double* gamma, BYTE** pixels,
                                      int32_t* stride, CImageBuffer** buffer);

// 1 when the frame must be rendered, 0 when it is one media frame that the
// stream delivers unchanged in `wanted` (null: always 1).
int32_t VideoFrame_MustRender(QZPROJECT* project, int32_t contextIndex, int64_t frame,
                              const BITMAPINFOHEADER* wanted);
// The stream of the frame's one media frame describes it for `request` in
// `record` (the frame number in its first 8 bytes); E_FAIL unless the frame
// is one media frame that passes through.
HRESULT VideoFrame_ReadPassThrough(QZPROJECT* project, int64_t frame, const QzFrameRequest& request,
                                   QzFrameRecord* record);

// Gives back a buffer VideoFrame_Get handed out; 0.
int32_t ImageBuffer_ReleaseCallback(void* unused1, void* unused2, void* unused3, CImageBuffer* buffer);

// Turns a finished frame upright for the output's rotation 1 to 3 (the
// buffer is replaced; the pixel aspect follows a quarter turn).
HRESULT VideoFrame_RotateUpright(CImageBufferPool* pool, CImageBuffer** buffer, int32_t rotation, double* aspect);

// The preview's three frame callbacks: prerendered files allowed, the
// second pass from the bypass-selection preferences.
// Get: the frame's pixel aspect goes to `pixelAspect`, `extra` is set to -1.
HRESULT VideoPreview_GetFrame(int64_t frame, VideoFrameContextRef* context, BITMAPINFOHEADER* header, double* gamma,
                              BYTE** pixels, int32_t* stride, double* pixelAspect, CImageBuffer** buffer,
                              float failureColour[4], int32_t* sourceInfo, int32_t* extra, int32_t viewIndex,
                              int32_t viewCount, int32_t multicamGrid, int32_t* renderMilliseconds);
void VideoPreview_QueueFrame(VideoFrameContextRef* context, int64_t frame, int32_t viewIndex, int32_t viewCount,
                             int32_t busy, int32_t multicamGrid);
int32_t VideoPreview_NeedsRender(VideoFrameContextRef* context, int64_t frame, int32_t busy, int32_t multicamGrid);
void VideoPreview_PrepareFrame(VideoFrameContextRef* context, int64_t frame, int64_t dueIn, int32_t multicamGrid);

struct VideoPreviewFrameCallbacks {
  decltype(&VideoPreview_GetFrame) getFrame;
  decltype(&VideoPreview_QueueFrame) queueFrame;
  decltype(&VideoPreview_NeedsRender) needsRender;
  decltype(&VideoPreview_PrepareFrame) prepareFrame;
};
// The table the preview's host keeps.
const VideoPreviewFrameCallbacks& VideoPreview_FrameCallbacks();
// The second-pass selector the preferences ask for (kSecondPassNone unless
// the bypass selection is on with a non-empty rectangle).
int32_t VideoPreview_SecondPassFromPreferences();

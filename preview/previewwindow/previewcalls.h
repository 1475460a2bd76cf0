// The operations through which the rest of the program drives the video
// preview: its outputs, showing a frame, holding the outputs around engine
// changes, suspending refresh, the project and its format, the shown output,
// trimmer media on output 1, the loop region, RAM previews, quality and
// overlays, and small queries. Each one is neutral (0, 1 or -1, or S_OK)
// without the window. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "preview/previewobject/videopreview.h"

struct QZPROJECT;
struct MediaStream;
struct VideoPreviewWindow;
struct IPreviewHost;
struct IPreviewVideoOutputs;

// Outputs. Made, the window answers the preview objects' host and the media
// previews' outputs, and the trimmer output's sources move onto its output 1;
// detached, those go back to the host's quiet answers and the trimmer output.
HRESULT VideoPreview_CreateOutputs(VideoPreviewWindow* w);
void VideoPreview_DetachOutputs(VideoPreviewWindow* w);
// The two slots' answers (static; start-up installs them once).
IPreviewHost* VideoPreview_OutputsHost();
IPreviewVideoOutputs* VideoPreview_MediaOutputs();
// Holds nest: at the first both preview objects park their workers; at the last release they resume.
void VideoPreview_HoldOutputs();
void VideoPreview_ReleaseOutputs();
// Shows the frame at `time` (negative: the main timeline cursor) on the output; 1 when nothing was to do.
HRESULT VideoPreview_ShowFrameAt(int64_t time, int32_t output, int32_t unused, int32_t redraw);
HRESULT VideoPreview_RefreshOutput(int32_t output);
// Shows the cursor frame on output 0 unless prerendering or playback runs.
void VideoPreview_RefreshIfIdle();
void VideoPreview_SuspendRefresh();
void VideoPreview_ResumeRefresh();
// part 1 the toolbar host, 2 the status bar, else everything.
void VideoPreview_Invalidate(int32_t part, int32_t immediate);
void VideoPreview_Relayout(int32_t autoScale, int32_t force);
void VideoPreview_SetProject(QZPROJECT* project, int32_t force);
void VideoPreview_AttachProject(QZPROJECT* project);
// The preview of the project takes its active context's format again (its
// picture's shape, the frame shown); nothing when it shows another project.
void VideoPreview_FollowProjectFormat(QZPROJECT* project);
HRESULT VideoPreview_ApplyVideoFormat(QZPROJECT* project, int32_t pixelType, double frameRate,
                                      const tQZVIDEOEXTENSION* format);
double VideoPreview_SetFrameRate(double rate);
// The context's pixel type and format block and the preview size; returns the frame rate.
double VideoPreview_GetPreviewFormat(QZPROJECT* project, int32_t context, int32_t* pixelType,
                                     tQZVIDEOEXTENSION* format, int32_t size[2]);
void VideoPreview_SetActiveOutput(int32_t output, const int32_t* mediaSize, const tQZVIDEOEXTENSION* format,
                                  int32_t extra);
// 1, or 0x8000FFFF when 16 sources are stacked.
HRESULT VideoPreview_PushMediaSource(IUnknown* source, MediaStream* stream, int32_t sticky);
int32_t VideoPreview_PopMediaSource(int32_t clearAll, int32_t keepShown);
// Output 1 follows the media preview's position (play 1) or stops following it (0).
void VideoPreview_PlayMediaOutput(int32_t play);
void VideoPreview_SetLoopRegion(int32_t enable, int64_t position, int64_t start, int64_t length);
int32_t VideoPreview_CanBuildRamPreview();
HRESULT VideoPreview_BuildRamPreview();
int32_t VideoPreview_IsPrerendering();
void VideoPreview_RefreshWhilePrerendering();
int32_t VideoPreview_HasRoomForFrames();
int32_t VideoPreview_SetFrameCallback(PreviewFrameTapFn callback, void* user);
int32_t VideoPreview_GetActiveOutput();
int32_t VideoPreview_IsOutputShown(int32_t output);
int32_t VideoPreview_IsPreviewObjectShown(IQzAXVideoPreview* preview);
int32_t VideoPreview_HasMediaDisplaySize();
IQzAXVideoPreview* VideoPreview_GetOutputObject(int32_t output);

// Toolbar and display options.
void VideoPreview_UpdateToolbar(int32_t mode);
int32_t VideoPreview_SetQuality(QZPROJECT* project, int32_t quality, int32_t sizeMode, int32_t remember);
int32_t VideoPreview_AutoScale(VideoPreviewWindow* w, int32_t force);
void VideoPreview_ApplyOverlays(VideoPreviewWindow* w);
// Hands the timeline output the text of the project's caption marker of the selected channel in effect at `time`.
void VideoPreview_UpdateCaptionAt(int64_t time);
// That text (empty: none) for a project, channel 0-3 and time.
std::wstring VideoPreview_CaptionTextAt(QZPROJECT* project, int32_t channel, int64_t time);
void VideoPreview_SetMulticamTiles(int32_t cells, int32_t active);
void VideoPreview_SetExternalMonitor(int32_t timelineOn, int32_t trimmerOn);
// Whether the timeline's and the trimmer's video go to the external monitor (0 while no device drives one).
int32_t VideoPreview_IsTimelineOnExternal();
int32_t VideoPreview_IsTrimmerOnExternal();
int32_t VideoPreview_AreOverlaysOn();
// The user-interface refresh bit of a kept quality or size changed from
// outside the window (a script): the window takes them as its Quality menu's pick.
constexpr uint32_t kRefreshPreviewQualityAndSize = 0x20000;
void VideoPreview_OnRefresh(uint32_t projectMask, uint32_t uiMask);
// The quality text's string id for a quality and size mode.
UINT VideoPreview_QualityTextId(int32_t quality, int32_t sizeMode);
// The quality and size mode of a quality command (false for other ids).
bool VideoPreview_QualityOfCommand(UINT id, int32_t* quality, int32_t* sizeMode);
// A new size mode, the quality kept: through the open window's quality
// command (it lays the picture out again), else kept for the window.
void VideoPreview_SetSizeMode(int32_t sizeMode);
// A quality kept for the window (the low bits of its kept quality word); the
// window takes it, and the kept size, at the refresh of
// kRefreshPreviewQualityAndSize.
void VideoPreview_KeepQuality(int32_t quality);

// Output area.
void VideoPreview_GetOutputRect(HWND outputWindow, RECT* rect, int32_t trimmerSide);
// The Trimmer's strip view, set by its pane while it has one (null: none):
// the media previews it owns are the Trimmer's own play, which opens no window.
void VideoPreview_SetTrimmerStripView(const void* view);
// The trimmer's own display: output 1 draws into `window` at `picture` (null window: none).
void VideoPreview_SetTrimmerDisplay(HWND window, const RECT* picture);
// Fits by whole factors / keeping the aspect; sizes in and out.
void VideoPreview_FitByWholeFactor(int32_t size[2], const int32_t box[2], double pixelAspect);
void VideoPreview_FitKeepAspect(int32_t size[2], const int32_t box[2]);

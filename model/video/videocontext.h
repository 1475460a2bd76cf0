// Video output contexts of a project: the format each output is produced in,
// its preview settings and the values derived from them. Context 0 is the
// timeline with the video bus, context 1 the trimmer.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/rounding.h"
#include "framework/videoprefs.h"

struct QZPROJECT;

// Kinds of the four 16-byte values, in the order the context keeps them.
enum : int32_t {
  QZVIDEOQUAD_PROPERTIES = 0,
  QZVIDEOQUAD_PROPERTIES_EXTRA = 5,
  QZVIDEOQUAD_BUS_A = 3,  // four floats of the video bus scripting object
  QZVIDEOQUAD_BUS_B = 4,
};

// Flag word bits.
enum : uint32_t {
  QZVIDEOCONTEXT_F_BUS_SWITCH = 0x2,  // driven by video bus automation parameter 20
  QZVIDEOCONTEXT_F_BUS_MUTED = 0x4,
};

// Lock modes.
enum : int {
  QZVCLOCK_READ = 0,
  QZVCLOCK_CHANGE = 1,
  QZVCLOCK_ENTER = 2,
};

// The full-resolution rendering qualities, as the engine's quality levels.
constexpr int32_t kRenderQualityDraft = 1, kRenderQualityGood = 3, kRenderQualityBest = 4;
inline bool RenderQuality_IsValid(int32_t quality) {
  return quality >= kRenderQualityDraft && quality <= kRenderQualityBest;
}

// Pixel format whose compositing gamma counts.
constexpr int32_t kQzPixelFormatFloat = 32;

// The settings block, copied whole by a recompute with a source.
struct QZVIDEOCONTEXTSETTINGS {
  int32_t pixelFormat;
  int32_t width;
  int32_t height;
  tQZVIDEOEXTENSION format;  // frame rate, pixel aspect, gamma (reserved3), field word
  int32_t rotation;          // 0 none, 1 and 3 quarter turns, 2 upside down
  int32_t scaleX;            // playback preview divisors of the frame size
  int32_t scaleY;
  int32_t previewWidth;      // derived
  int32_t previewHeight;     // derived
  int32_t rateDivisor;
  double previewFrameRate;   // derived: frame rate / rate divisor
  uint32_t previewFlags;
  uint32_t flagWord;
  int32_t idleQuality;
  int32_t playbackQuality;
  int32_t effectiveQuality;  // derived
  int32_t usePlaybackQuality;
  int32_t renderQuality;     // of whole frames rendered to files: 1 draft, 2 preview, 3 good, 4 best
  int32_t reservedAfterQuality;
  uint8_t quads[4][16];      // kinds 0, 5, 3, 4
  int32_t motionBlurValue;
  double motionBlurAmount;
  int32_t motionBlurType;    // 0 Gaussian, 1 pyramid, 2 box, 3 to 5 asymmetric
  int32_t deinterlaceMethod; // 0 none, 1 blend fields, 2 interpolate fields
  int32_t adaptSourceMedia;
  int32_t stereoMode;        // 0 off, 1 to 14
  QZSTEREOSETTINGS stereo[kStereoModeCount];
};

struct QZVIDEOCONTEXT {
  CRITICAL_SECTION section;
  int32_t announced;       // context 0's preview buffers were announced
  int32_t pendingChanges;  // nesting depth of open changes
  int32_t changeCount;     // incremented by every opened change
  QZVIDEOCONTEXTSETTINGS settings;
  int32_t index;
  int32_t announcedWidth;
  int32_t announcedHeight;
  int32_t announcedPixelFormat;
};

inline double VideoExtension_GetGamma(const tQZVIDEOEXTENSION& format) { return format.reserved3; }
inline void VideoExtension_SetGamma(tQZVIDEOEXTENSION& format, double gamma) { format.reserved3 = gamma; }
// Slot of a 16-byte value kind, or -1 for other kinds.
int VideoContext_QuadSlot(int32_t kind);

// The context at the index, or null.
QZVIDEOCONTEXT* Project_GetVideoContext(const QZPROJECT* project, int index);

// Locking. A read (mode 0) on the GUI thread enters nothing; a change (mode 1)
// counts; other modes enter without counting. Null for an index without context.
QZVIDEOCONTEXT* Project_LockVideoContext(QZPROJECT* project, int index, int mode);
// Closing a change with `recompute` recomputes at the outermost close and ORs
// 0x2000000 into the change word when the effective quality changed.
void Project_UnlockVideoContext(QZPROJECT* project, QZVIDEOCONTEXT* context, int mode, BOOL recompute);

// Recomputes the derived values inside an open change, after copying `source`
// over the settings when given; announces context 0's preview size.
HRESULT Project_RecomputeVideoContext(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* source, int index);
// Takes back context 0's preview buffer announcement.
HRESULT Project_ReleaseVideoContextBuffers(QZPROJECT* project, int index);
// Takes back every announcement and recomputes the context that serves the preview.
HRESULT Project_RecomputeVideoContexts(QZPROJECT* project);

// Reading. Invalid indexes give 0 and leave the outputs untouched.
double Project_GetVideoFormat(QZPROJECT* project, int index, int32_t* pixelFormat, tQZVIDEOEXTENSION* format,
                              int32_t* size, int32_t* rotation, int32_t* stereoMode,
                              QZSTEREOSETTINGS* stereoSettings);
double Project_GetVideoFrameRate(QZPROJECT* project, int index);
double Project_GetDisplayAspect(QZPROJECT* project, int index);
int32_t Project_GetActiveRotation(QZPROJECT* project);
int32_t Project_GetPreviewQuality(QZPROJECT* project, int index, BOOL idle);
// The quality whole frames are rendered in for files (renders, nested
// projects), whatever the preview's: kRenderQualityDraft to kRenderQualityBest;
// a context that holds none (or no context) gives kRenderQualityGood.
int32_t Project_GetRenderQuality(QZPROJECT* project, int index);
HRESULT Project_GetPreviewScale(QZPROJECT* project, int index, int32_t* scale, int32_t* playbackQuality,
                                int32_t* usePlaybackQuality);
HRESULT Project_GetPreviewFrameInfo(QZPROJECT* project, int index, int32_t* size, double* rate,
                                    int32_t* pixelFormat, double* gamma, int32_t* effectiveQuality);
HRESULT Project_GetMotionBlurSettings(QZPROJECT* project, int index, int32_t* value, double* amount,
                                      int32_t* type);
int32_t Project_GetDeinterlaceMethod(QZPROJECT* project, int index);
int32_t Project_GetAdaptSourceMedia(QZPROJECT* project, int index);
BOOL Project_GetVideoBusSwitch(QZPROJECT* project, int index);
BOOL Project_IsVideoBusMuted(QZPROJECT* project, int index);
// The video bus's bypass (its header's bypass button): the context's muted
// flag. While it is set the context's frames leave out the output effects,
// the fade to colour and the motion blur of the video bus.
inline BOOL Project_IsVideoBusBypassed(QZPROJECT* project, int index) { return Project_IsVideoBusMuted(project, index); }

// Changing. Each opens a change and closes it with a recompute. Null or 0
// arguments of Project_SetVideoFormat leave their values.
HRESULT Project_SetVideoFormat(QZPROJECT* project, int index, int32_t pixelFormat, const tQZVIDEOEXTENSION* format,
                               const int32_t* size, const int32_t* rotation, const int32_t* stereoMode,
                               const QZSTEREOSETTINGS* stereoSettings, double frameRate);
HRESULT Project_SetPreviewQuality(QZPROJECT* project, int index, int32_t value, BOOL idle);
// E_INVALIDARG for a quality outside draft to best.
HRESULT Project_SetRenderQuality(QZPROJECT* project, int index, int32_t quality);
HRESULT Project_SetPreviewScale(QZPROJECT* project, int index, const int32_t* divisors, int32_t playbackQuality,
                                int32_t usePlaybackQuality);
HRESULT Project_SetMotionBlurSettings(QZPROJECT* project, int index, int32_t value, double amount, int32_t type);
HRESULT Project_SetVideoContextQuad(QZPROJECT* project, int index, int32_t kind, const void* value);
HRESULT Project_SetDeinterlaceMethod(QZPROJECT* project, int index, int32_t method);
HRESULT Project_SetAdaptSourceMedia(QZPROJECT* project, int index, int32_t on);
HRESULT Project_SetVideoBusSwitch(QZPROJECT* project, int index, BOOL on);
HRESULT Project_SetVideoBusMuted(QZPROJECT* project, int index, BOOL on);
inline HRESULT Project_SetVideoBusBypassed(QZPROJECT* project, int index, BOOL on) {
  return Project_SetVideoBusMuted(project, index, on);
}

// Creation, defaults and selection.
// Fills a context's settings from the new-project video preferences.
void Project_ResetVideoContextSettings(QZVIDEOCONTEXTSETTINGS* settings);
// Resets every context inside a change of its own (the defaults step of a project).
HRESULT Project_ResetAllVideoContexts(QZPROJECT* project);
int Project_GetVideoContextCount(const QZPROJECT* project, BOOL alternate);
int Project_GetActiveVideoContext(const QZPROJECT* project, BOOL alternate);
int Project_SetActiveVideoContext(QZPROJECT* project, int index, BOOL alternate);
// Copies the 16-byte value of the kind; other kinds copy nothing (S_FALSE).
HRESULT Project_GetVideoContextFormat(const QZPROJECT* project, int index, int32_t kind, void* out);

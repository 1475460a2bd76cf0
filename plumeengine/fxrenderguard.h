// Rendering one effect of a frame so that a plug-in that fails cannot spoil
// the frame: when the cooked state returns a failure, makes no picture, or
// leaves values outside the premultiplied range (a float that is not finite
// or outside 0 to 1), the effect is bypassed for that frame (the output gets
// the input unchanged), one line naming the plug-in goes to the render log,
// and the frame renders on. A colour above its pixel's alpha is brought down
// to the alpha, not taken as a fault: filters that work on the colours alone
// (an invert, a brightness) lift the transparent black the events leave
// uncovered (the bars of a picture kept at its aspect) and the part-covered
// pixels at its edges, and the rest of their picture is sound.
#pragma once

#include <windows.h>

#include "kernel/base/qzlog.h"
#include "plumeengine/cookedstate.h"

// The log the render failures of plug-ins go to (closed until someone opens it).
CLog& VideoFx_RenderLog();

// What went wrong with a plug-in's render.
enum VideoFxRenderFault : int {
  kVideoFxRenderFine = 0,
  kVideoFxRenderError = 1,       // the plug-in returned a failure
  kVideoFxRenderNoImage = 2,     // it returned without a picture
  kVideoFxRenderOutOfRange = 3,  // its picture holds values outside the range
  kVideoFxRenderThrew = 4,       // it threw
  kVideoFxRenderCrashed = 5,     // it faulted in the processor (an access violation, ...)
};

// Whether the image's pixels are all inside the premultiplied range;
// pictures of other types than 28, 29 and 32 count as inside.
bool VideoFx_PixelsInRange(const VideoFxImage& image);

// Brings every colour above its pixel's alpha down to the alpha (32-bit
// BGRA and float pictures; a float pixel with a value that is not finite is
// left for the range test).
void VideoFx_LimitColoursToAlpha(const VideoFxImage& image);

// ApplyFilter of the cooked state (an input without a header renders in
// place). S_OK after a good render, S_FALSE when the effect was bypassed;
// `fault` (may be null) says why. E_OUTOFMEMORY when an in-place render
// cannot keep its input; then nothing is rendered.
HRESULT VideoFx_ApplyFilterGuarded(CVideoPluginCookedInfo* cooked, const wchar_t* pluginName,
                                   const VideoFxImage& output, const VideoFxImage& input, BOOL inputTagged,
                                   IUnknown* frameSource, int view, int viewCount, int fieldMode, double gamma,
                                   DWORD quality, VideoFxRenderFault* fault);
// A generator's render in place (the frames of generated media), its
// picture handed on as drawn: the colours are not brought down to the
// alpha, and a float picture is in range when every value is finite and
// within 0 to 1. A fault leaves the output's rectangle empty (transparent
// black) and is logged as an effect's is. S_OK after a good render, S_FALSE
// when the picture was left empty; `fault` (may be null) says why.
HRESULT VideoFx_RenderGeneratorGuarded(CVideoPluginCookedInfo* cooked, const wchar_t* pluginName,
                                       const VideoFxImage& output, VideoFxRenderFault* fault);
// ApplyTransition of the cooked state; a bypassed transition shows the
// `to` picture.
HRESULT VideoFx_ApplyTransitionGuarded(CVideoPluginCookedInfo* cooked, const wchar_t* pluginName,
                                       const VideoFxImage& output, const VideoFxImage& from, const VideoFxImage& to,
                                       IUnknown* frameSource, int view, int viewCount, int fieldMode, double gamma,
                                       DWORD quality, VideoFxRenderFault* fault);

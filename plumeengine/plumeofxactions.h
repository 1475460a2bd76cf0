// The OpenFX actions an instance sends to its plug-in while it sits in a
// chain: change notifications, clip preferences, and one frame of a filter,
// generator, transition or compositor rendered through the full sequence
// (identity test, clip images attached, project format, begin sequence,
// render — twice for field-extracting outputs of interlaced frames — end
// sequence, clip images released).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/dib/qzvideoextension.h"
#include "plumeengine/plumeofxactionargs.h"

class CPlumePlugIn;

// One frame of the render engine: 32-bit BGRA or 128-bit float pixels,
// bottom-up rows as a DIB stores them when the header's height is positive.
struct PlumeFrameImage {
  const BITMAPINFOHEADER* header = nullptr;
  void* pixels = nullptr;
  int32_t stride = 0;                             // bytes from one stored row to the next
  const tQZVIDEOEXTENSION* extension = nullptr;   // null: none
  int64_t time = 0;                               // 100-ns units
};

// Field modes of a render: 0 an interlaced frame, 1 progressive.
enum : int32_t { kPlumeFieldModeInterlaced = 0, kPlumeFieldModeProgressive = 1 };
// The render engine's own field passes: the frame at the instant of the upper
// (lower) field, of which the engine keeps that field's rows.
enum : int32_t { kPlumeFieldModeUpperPass = 2, kPlumeFieldModeLowerPass = 3 };
inline constexpr double kPlumeDefaultFrameRate = 30.0;

HRESULT PlumeActions_RenderFilter(CPlumePlugIn* instance, const PlumeFrameImage& output, const PlumeFrameImage* source,
                                  int32_t field_mode, int32_t view, int32_t view_count);
HRESULT PlumeActions_RenderTransition(CPlumePlugIn* instance, const PlumeFrameImage& output,
                                      const PlumeFrameImage& first, const PlumeFrameImage& second, int32_t field_mode,
                                      int32_t view, int32_t view_count, double progress);
// 0 when the parameter is missing or does not evaluate on change; else the end action's result.
HRESULT PlumeActions_NotifyParameterChanged(CPlumePlugIn* instance, const wchar_t* name);
HRESULT PlumeActions_NotifyAllChanged(CPlumePlugIn* instance);
HRESULT PlumeActions_GetClipPreferences(CPlumePlugIn* instance);
// Offers an older effect's state block and keyframes (times in frames) to
// the plug-in that declares the older effect's GUID; E_FAIL on a descriptor.
HRESULT PlumeActions_UpliftKeyframes(CPlumePlugIn* instance, REFGUID older, const void* data, int32_t length,
                                     const PlumeUpliftKeyframe* keyframes, int keyframe_count);
// The plug-in's own help or about action: S_OK when it performed it, E_FAIL
// for any other answer (then the host shows the plug-in's help file).
HRESULT PlumeActions_InvokeHelp(CPlumePlugIn* instance);
HRESULT PlumeActions_InvokeAbout(CPlumePlugIn* instance);
// The field-to-render code and the frame step for a field mode and Output clip.
int32_t PlumeActions_FieldToRender(int32_t field_mode, const CPlumePlugIn* instance);
double PlumeActions_FrameStep(int32_t field_mode, const CPlumePlugIn* instance);

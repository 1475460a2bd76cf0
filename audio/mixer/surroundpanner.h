// The surround panner: the one window that edits the 5.1 pan of one audio
// track or one bus at a time (its position, centre level, smoothness, the
// speakers it may feed or LFE only, the pan type and the move constraint).
// Opening it for another track or bus retargets it. It hosts the kernel's pan
// control, draws the speakers and gains into it (audio/mixer/pannerdraw.h)
// and writes through the track's or bus's automation interface at the
// transport position; channel masks and pan types change in undo steps.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixer.h"

struct QZTRACK;
struct QZPROJECT;
struct ISurroundPannerWindow;

// What the panner edits.
enum : int32_t { kPannerNone = 0, kPannerTrack = 1, kPannerBus = 2 };
struct SurroundPannerTarget {
  int32_t kind;
  void* object;  // the QZTRACK or the MixerChannel
  int32_t lfeOnly;
  int32_t automationBound;
  int32_t automationMode;
};

// The pan state of a target.
struct SurroundPannerState {
  float x, y;
  float centre;      // linear, 1 = 0 dB
  float smoothness;  // 0 .. 1
  uint32_t channelMask;
  int32_t panType;
  int32_t word;      // the pan control's own word
};

// Child control ids.
enum : int {
  kPannerToolbarId = 1000,
  kPannerControlId = 2000,
  kPannerCentreLabelId = 2001,
  kPannerCentreBarId = 2002,
  kPannerCentreTextId = 2003,
  kPannerSmoothLabelId = 2004,
  kPannerSmoothBarId = 2005,
  kPannerSmoothTextId = 2006,
};

// The window class of the panner and its window (made by the host's tool
// window as its content; at most one).
extern const wchar_t kSurroundPannerClass[];
HWND SurroundPanner_Create(HWND parent, const RECT& rect);
void SurroundPanner_Destroy();
// The model's seam into the panner (audio/surroundpanner.h), installed once at
// start-up: it answers for the open panner and does nothing while none is open.
ISurroundPannerWindow* SurroundPanner_ModelSide();
HWND SurroundPanner_Window();
HWND SurroundPanner_PanControl();

// Opens (or retargets) the panner on a track or a bus; the anchor rectangle
// (client coordinates of the anchor window) is where the move comes from.
HRESULT SurroundPanner_OpenTrack(QZTRACK* track, HWND anchor, const RECT* anchorRect, BOOL automationBound);
HRESULT SurroundPanner_OpenBus(MixerChannel* bus, HWND anchor, const RECT* anchorRect, BOOL automationBound);
void SurroundPanner_ClearTarget();
// The target re-read, or cleared when it is gone or no longer feeds the 5.1 master.
void SurroundPanner_Revalidate(BOOL relayout);
// The output layout changed: the speakers follow (non-surround output clears the target).
void SurroundPanner_OnOutputChanged();
void SurroundPanner_OnRefreshFlags(uint32_t projectMask, uint32_t uiMask);

// What the window shows (tests, the shell's pane).
BOOL SurroundPanner_GetTarget(SurroundPannerTarget* target);
BOOL SurroundPanner_GetState(SurroundPannerState* state);
// The kernel pan control's move mode.
int32_t SurroundPanner_GetMoveMode();
// The height of the header strip at the window's top (0 without a window).
int SurroundPanner_HeaderHeight();

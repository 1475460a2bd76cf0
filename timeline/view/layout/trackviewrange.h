// The strip's visible time range, timeline length, zoom and scrolling, and
// the default vertical model.
#pragma once

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// Flags of TrackView_SetVisibleRange.
enum : uint32_t {
  kRangeKeepFollowing = 0x1,
  kRangeCaretOnlyWhenSame = 0x2,
  kRangeMayRunPastEnd = 0x8,
  // The change is a step of the length animation (the view widening to a
  // grown timeline); any other change of the duration (a zoom) ends it.
  kRangeLengthAnimation = 0x10,
};

// Zoom targets of TrackView_Zoom beside relative steps.
constexpr int kZoomFullyOut = static_cast<int>(0x80000001u);
constexpr int kZoomFullyIn = 0x7fffffff;
constexpr int kZoomDefault = static_cast<int>(0x80000000u);

// Band mask of a visible-range change, without and with a blit scroll.
constexpr uint32_t kBandsRangeChanged = 0x41ff;
constexpr uint32_t kBandsRangeBlitted = 0xc1ff;

// Largest timeline length a strip keeps.
constexpr int64_t kMaxTrackViewLength = int64_t(1) << 62;

void TrackView_SetVisibleRange(TrackViewContext* ctx, int64_t start, int64_t duration, uint32_t flags);
void TrackView_SetTimelineLength(TrackViewContext* ctx, int64_t length);
// One tick of the timeline length's growth animation (timer 8).
void TrackView_OnLengthAnimationTick(TrackViewContext* ctx);
int TrackView_Zoom(TrackViewContext* ctx, int horizontal, int vertical);
int TrackView_ZoomToSelection(TrackViewContext* ctx);
int TrackView_ScrollBy(TrackViewContext* ctx, int64_t deltaTime, int32_t deltaVertical);
void TrackView_ScrollToCursor(TrackViewContext* ctx, int mode);
void TrackView_EnsureCursorVisible(TrackViewContext* ctx, int centre);
// Time and vertical ranges follow a new event-area size.
void TrackView_ResizeRanges(TrackViewContext* ctx, int32_t oldWidth, int32_t oldHeight);

void TrackView_SetVerticalRange(TrackViewContext* ctx, int32_t position, int32_t extent, uint32_t flags);
void TrackView_SetVerticalRangeOrHost(TrackViewContext* ctx, int32_t position, int32_t extent, uint32_t flags);
void TrackView_SetContentExtent(TrackViewContext* ctx, int32_t extent);
int32_t TrackView_ComputeContentExtent(TrackViewContext* ctx);

// Scroll modes of TrackView_ScrollToCursor.
constexpr int kScrollKeepVisible = 15;
constexpr int kScrollCentre = 0;

// Changes of a header control by its slider: begin, change and end. When the
// dragged track is selected, every selected track of its type follows by the
// same amount from its own value (ganged), and no track is pushed past the
// control's range. A whole drag is one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTRACK;
struct TrackViewContext;

// Slider notification codes.
enum : int {
  kSliderStepDown = 0,
  kSliderStepUp = 1,
  kSliderThumbMoved = 5,
  kSliderEnd = 8,
  kSliderBegin = 9,
};

void TrackHeader_BeginControlChange(TrackViewContext* ctx, QZTRACK* track, int32_t control);
// Writes `value` (slider units) to the track and its gang; answers the value written to the track.
int32_t TrackHeader_ApplyGangedChange(TrackViewContext* ctx, QZTRACK* track, int32_t control, int32_t value);
void TrackHeader_EndControlChange(TrackViewContext* ctx, QZTRACK* track, int32_t control);
// The slider callback of a header's sliders: code 9 begins, 5 moves, 8 ends;
// other codes step by one and begin and end at once.
void TrackHeader_OnSlider(TrackViewContext* ctx, int trackIndex, int32_t control, int code, int32_t position);
// The control's value in slider units (the fade in hundredths).
int32_t TrackHeader_ControlValue(const QZTRACK* track, int32_t control);

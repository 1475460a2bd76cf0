// The buttons on events of the main timeline: the FX button of audio and
// video events, the pan/crop button of video events, the generated-media
// button of events whose media is generated and the regenerate button of
// generated music. Their places follow the event's right end and its height
// (timeline/view/paint/eventbuttonpaint.h, where the event-area painter draws
// them); a press holds the button down, a release inside it runs the
// button's command through the event command dispatcher (whose error box
// says what a window that is not part of this build waits for).
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/paint/eventbuttonpaint.h"

// Drag mode of the event area while a button is held.
constexpr int32_t kModeEventButton = 3;

// Half the hit square of a button.
constexpr int kEventButtonHitHalf = 8;

struct EventButtonLayout {
  uint32_t shown;  // bit n: button n is shown
  POINT centre[kEventButtonCount];
};

// The buttons the event shows on row `trackIndex`; false when none.
bool EventButtons_Layout(const TrackViewContext* ctx, const QZEVENT* event, int trackIndex,
                         EventButtonLayout* layout);
// The button part under (x, y), 0 for none.
uint32_t EventButtons_HitTest(TrackViewContext* ctx, const QZEVENT* event, int trackIndex, int x, int y);
// The square the button of `part` is drawn in on row `trackIndex`; false
// when the event does not show that button.
bool EventButtons_Square(const TrackViewContext* ctx, const QZEVENT* event, int trackIndex, uint32_t part,
                         RECT* square);
// The event area's answer to kMsgPaneItemRect: item n is the project's n-th
// event (tracks top to bottom, each in start order) and the rectangle its FX
// button's square; 1 when that button is shown.
LRESULT EventButtons_FxItemRect(const TrackViewContext* ctx, RECT* rect);
// The command a release on the button runs for the event (0 for none).
UINT EventButtons_CommandFor(uint32_t part, const QZEVENT* event, bool alt);
// The held button as the event-area painter asks for it (installed as
// TrackView_HeldEventButton): the held event and part while the press is
// inside the button or its command runs.
bool EventButtons_Held(const TrackViewContext* ctx, const QZEVENT** event, uint32_t* part);

// Whether the message belongs to the button handler (a left press on a
// button part, or any message while a button is held).
bool EventButtons_TakesMessage(const TrackViewContext* ctx, UINT message, uint32_t part);
LRESULT EventButtons_OnMouse(TrackViewContext* ctx, MainTimeline* timeline, UINT message, int x, int y);

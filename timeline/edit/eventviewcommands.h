// The event command dispatcher's view commands: the switches that show or
// hide envelope kinds and keyframes in the timeline (each flips one bit of
// a visibility mask of the preference block), zoom to the time selection,
// scrolling the focus track into view, and adding or removing the event
// envelopes (transition progress, colour fade, velocity) of the selected
// video events as one undo step.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"

// Undo steps of the event envelope commands.
constexpr int kUndoOpAddEventEnvelope = 68;
constexpr int kUndoOpRemoveEventEnvelope = 70;

enum : UINT {
  kCmdZoomToSelection = CMD_TRIMMER_ZOOM_SELECTION,
  kCmdScrollToFocusTrack = CMD_VIEW_SCROLL_TO_FOCUS_TRACK,
  kCmdEventTransitionEnvelope = CMD_INSERT_ENVELOPE_TRANSITION_PROGRESS,
  kCmdEventColourFadeEnvelope = CMD_INSERT_ENVELOPE_COLOUR_FADE,
  kCmdEventVelocityEnvelope = CMD_INSERT_ENVELOPE_EVENT_VELOCITY,
  kCmdShowEnvelopeFirst = CMD_VIEW_ENVELOPE_TRACK_VOLUME,
  kCmdShowEnvelopeLast = CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES,
};

// Envelope keys of the event envelopes of video events.
constexpr int32_t kKeyTransitionProgress = 200;
constexpr int32_t kKeyColourFade = 201;
constexpr int32_t kKeyVelocity = 202;

struct QZEVENT;
// Whether the event has the envelope, among its own or, for video events,
// those of its transitions.
bool Event_HasViewEnvelope(const QZEVENT* event, int32_t key);

// Project change bit of a change in which envelopes or keyframes show.
constexpr uint32_t kChangeShownEnvelopes = 0x800000;

// Runs the id when it is one of these commands (result set, repaintHits set
// where the hit test goes stale); false otherwise.
bool TrackView_RunViewCommand(TrackViewContext* ctx, UINT id, HRESULT* result, bool* repaintHits);
// Whether the id is one of these commands.
bool TrackView_ViewCommandIsBuilt(UINT id);

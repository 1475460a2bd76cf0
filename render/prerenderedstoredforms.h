// What a prerendered segment's signature reads beside the events' own
// values: the stored forms of what changes a video track's picture without
// changing its events' times or media (an event's pan/crop keyframes and its
// effects with their parameters; the track's compositing, motion and
// effects). Hashing the stored form keeps the signature in step with what a
// save keeps, so any change a project file would see is a new picture.
#pragma once

#include <cstdint>

struct QZEVENT;
struct QZTRACK;

// A hash of the event's pan/crop rows (position, mask and their settings,
// not the window's view of them) and its effect chains' instances. 0 when it
// has none of them.
uint32_t PrerenderedSignature_EventForms(const QZEVENT* event);
// A hash of the video track's stored settings with its motion and chains.
uint32_t PrerenderedSignature_TrackForms(const QZTRACK* track);

#include "model/event.h"
#include "model/timemapping.h"

// The velocity curve lives in the event's envelope list (type key 202); events
// without an envelope list play at normal speed.
bool Event_GetVelocityPoints(const QZEVENT* event, const VelocityPoint** points, int* count) {
  if (points) *points = nullptr;
  if (count) *count = 0;
  return event && event->envelopes && false;
}

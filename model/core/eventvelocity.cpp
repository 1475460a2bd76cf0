#include "model/core/event.h"
#include "model/core/timemapping.h"

// The velocity curve is the event's envelope of type key 202, read from the
// list the user interface edits (stable under the project lock).
bool Event_GetVelocityPoints(const QZEVENT* event, const VelocityPoint** points, int* count) {
  if (points) *points = nullptr;
  if (count) *count = 0;
  if (!event) return false;
  const Envelope* velocity = EnvelopeList_Find(&event->envelopes, kEnvVelocity);
  const int32_t n = Envelope_PointCount(velocity);
  if (n <= 0) return false;
  if (points) *points = Envelope_Points(velocity);
  if (count) *count = n;
  return true;
}

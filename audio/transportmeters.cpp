#include "audio/transportmeters.h"

namespace {

// Set at start-up and at shutdown, called on the GUI thread only.
TransportMeterUpdate g_update = nullptr;

}  // namespace

void TransportClient_SetMeterUpdate(TransportMeterUpdate update) { g_update = update; }

void TransportClient_UpdateMeters(int64_t time, BOOL clear) {
  if (g_update) g_update(time, clear);
}

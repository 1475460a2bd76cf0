#include "timeline/trimmerview.h"

namespace {
TrackViewContext* g_trimmerView = nullptr;  // GUI thread only
}  // namespace

TrackViewContext* Trimmer_GetView() { return g_trimmerView; }

void Trimmer_SetView(TrackViewContext* view) { g_trimmerView = view; }

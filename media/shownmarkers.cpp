#include "media/shownmarkers.h"

#include "kernel/base/qzservice.h"

namespace {
QzService<IMediaShownMarkers> g_shown;  // none: every media's markers come from its file
}  // namespace

void MediaServices_SetShownMarkers(IMediaShownMarkers* service) { g_shown.Install(service); }

BOOL MediaShownMarkers_Read(const QZMEDIA* media, MediaMarkerList* list) {
  return g_shown && media && list ? g_shown->ShownMarkersOf(media, list) : FALSE;
}

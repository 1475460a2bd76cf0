/*
 * Lends callers one shared static record of the main timeline window.
 */
#include "timeline/envelopeview.h"

#include "timeline/timelineservices.h"

EnvelopeViewServices* EnvelopeView_GetMainServices() {
  static EnvelopeViewServices main{};
  if (!Timeline_MainWindow) return nullptr;
  // Pointers returned earlier see this update too.
  main.window = Timeline_MainWindow;
  return &main;
}

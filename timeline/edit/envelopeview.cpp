#include "timeline/edit/envelopeview.h"

#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/timelineservices.h"

EnvelopeViewServices* EnvelopeView_GetMainServices() {
  if (!Timeline_MainWindow) return nullptr;
  // The one record the main timeline's envelope editing works with, so that
  // a list made before its first paint is edited through the same services.
  EnvelopeEditServices* services = EnvelopeTool_Services(nullptr);
  services->view.window = Timeline_MainWindow;
  return &services->view;
}

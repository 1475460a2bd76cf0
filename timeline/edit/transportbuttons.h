// The transport buttons of the main timeline's bottom toolbar follow the
// transport: while it records, the frame steps, rewind and fast forward are
// greyed; Record is greyed while the project has no audio input port.
#pragma once

#include "timeline/view/layout/trackviewtypes.h"

// Sets the buttons' enabled states and repaints the toolbar when one changed.
void TrackView_UpdateTransportButtons(TrackViewContext* ctx);

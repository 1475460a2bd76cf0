// The handler table of the bus rows pane (pane 15 of the main timeline
// strip), which the strip installs. Declared here, beside the strip, so that
// the strip's files need not include the pane's folder (the pane includes the
// strip's keyframe and snapping code); defined in busrows/busrowspane.cpp.
#pragma once

struct TrackViewPaneHandlers;

const TrackViewPaneHandlers* BusRowsPane_Handlers();

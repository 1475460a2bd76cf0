// The mixer's side of the bus rows' menu service: the output, input port and
// soft synth sub-bus menus of the bus headers are the mixer's own.
#pragma once

#include "timeline/edit/busrows/busmenuservice.h"

ITimelineBusMenus* MixerMenus_TimelineService();

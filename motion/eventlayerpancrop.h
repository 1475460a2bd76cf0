// The render engine's event layers take the part of the media they show,
// its turn and its mask from the event's pan/crop (installed at start-up).
#pragma once

#include "video/layers/layerprepare.h"

IEventLayerPanCrop* EventLayer_PanCropService();

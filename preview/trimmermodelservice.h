// The preview's implementation of the model's trimmer service and of the
// media's shown markers.
#pragma once

#include "media/shownmarkers.h"
#include "model/services/trimmer.h"

// The trimmer service (static; start-up installs it).
IModelTrimmer* Trimmer_ModelService();

// The markers of the media the trimmer shows, as its strip holds them (static;
// start-up installs it).
IMediaShownMarkers* Trimmer_ShownMarkersService();

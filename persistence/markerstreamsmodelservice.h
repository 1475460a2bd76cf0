// The persistence layer's implementation of the model's marker streams and
// folder summary services.
#pragma once

#include "model/services/foldersummary.h"
#include "model/services/markerstreams.h"

// Static objects; start-up installs them.
IModelMarkerStreams* MarkerStreams_ModelService();
IModelFolderSummary* FolderSummary_ModelService();

// A plug-in drag (ui/plugindragformat.h) read for the timeline's effect
// drops: one FxDropPlugIn per plug-in the drag carries (the plug-ins of FX
// packages with their saved states), ready for TrackView_DropTrackFx.
#pragma once

#include <ole2.h>

#include <memory>
#include <vector>

#include "timeline/edit/effectdrop.h"
#include "ui/plugindragformat.h"

struct FxDropData {
  PlugInDrag drag;
  std::vector<std::unique_ptr<FxDropPlugIn>> plugIns;
  std::vector<FxDropEntry> entries;
};

// S_OK when the data object carries plug-ins; S_FALSE when it carries none
// (generated media travel as files); a failure for a damaged drag.
HRESULT FxDropData_Read(IDataObject* data, FxDropData* out);

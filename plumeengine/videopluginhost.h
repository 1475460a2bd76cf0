// Start-up and shutdown of the video plug-in host: the kernel's table of
// DirectX Transform filters is read and the program's plug-in list built
// from it and from the plug-in manager's plug-ins; generated media draw
// through its generator plug-ins while it runs.
#pragma once

#include <windows.h>

#include "kernel/base/qzlist.h"
#include "plumeengine/plumeplugincatalog.h"

// What runs over the filter table before the list is built from it (the
// effect windows leave out the filters they never offer). Start-up installs
// it (shell/startup/programservices.cpp); with none the table stays whole.
struct IVideoFilterTableFilter {
  virtual void Filter(tQZLIST* table) = 0;

 protected:
  ~IVideoFilterTableFilter() = default;
};
// Installs `filter` (null takes it back); returns the one it replaces.
IVideoFilterTableFilter* VideoPlugInHost_InstallTableFilter(IVideoFilterTableFilter* filter);

// `catalog` is the plug-in manager's list (null while there is none); it
// must stay until VideoPlugInHost_Shutdown.
HRESULT VideoPlugInHost_Startup(const IPlumePlugInCatalog* catalog);
// Frees the list, then the filter table; after every chain is gone.
void VideoPlugInHost_Shutdown();

// The plug-in explorer's two lists as the program's plug-in list entry points
// (midi/pluginlistentries.h) reach them, and the filter the video plug-in
// host runs over the DirectX table; start-up installs both.
#pragma once

#include "midi/pluginlistentries.h"
#include "plumeengine/videopluginhost.h"

IPlugInLists* PlugInLists_Service();
// The video plug-in host's filter over the DirectX table (VideoDxList_Filter).
IVideoFilterTableFilter* VideoDxList_TableFilter();

// The plug-in explorer's two lists as the program's plug-in list entry points
// (midi/pluginlistentries.h) reach them; start-up installs it.
#pragma once

#include "midi/pluginlistentries.h"

IPlugInLists* PlugInLists_Service();

// The control-surface manager's channel list: rebuilt when the mixer's channels change.
#pragma once

#include <windows.h>

// Installs the manager's rebuild of its channel list (null: the manager keeps no list).
void ControlSurface_SetChannelListRebuild(void (*rebuild)(void* context), void* context);
// Rebuilds the manager's channel list when a manager with a list exists.
void ControlSurfaceManager_RebuildChannelList();

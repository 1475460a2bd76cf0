// The control-surface manager's hold on the change feed: the manager installs
// the sink every reported change is handed to.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/services/controlsurfacefeed.h"

// The object the control-surface manager hands each change to.
typedef void (*ControlSurfaceSink)(void* context, const ControlSurfaceChangeEvent& change, void* object);

// Installs the manager (null removes it).
void ControlSurface_SetManager(ControlSurfaceSink sink, void* context);
// Hands a change to the manager; S_FALSE without one.
HRESULT ControlSurfaceManager_QueueChange(const ControlSurfaceChangeEvent& change, void* object);
// -1 when a manager exists and its devices are active, else 0.
int ControlSurfaceManager_IsActive();

// What the manager hears of the program's modal dialogs: 1 when one opens, 0
// when it closed, with a second word (0 from the program's own dialogs).
typedef void (*ControlSurfaceModalSink)(void* context, int open, int second);
// Installs the manager's modal notice (null removes it).
void ControlSurface_SetModalSink(ControlSurfaceModalSink sink, void* context);
// Tells the manager that a modal dialog opens or closed; nothing without one.
void ControlSurface_SetModalDialog(int open, int second);

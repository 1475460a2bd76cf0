// The windows an Undo or Redo job tells: the main timeline (its off-screen
// update, selection, focus track, marker bars and repaint), the transport
// that a hold stops, the video preview (its outputs held while tracks come
// and go, the project's video settings) and the plug-in chain window.
#pragma once

#include "persistence/undojobgui.h"

// The shell's windows for the undo job (static; start-up installs it).
IUndoJobWindows* UndoJob_Windows();

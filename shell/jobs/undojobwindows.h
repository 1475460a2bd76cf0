// The windows an Undo or Redo job tells at its end: the main timeline (its
// off-screen update, selection, focus track and repaint) and the transport
// that a hold stops.
#pragma once

#include "persistence/undojobgui.h"

// The shell's windows for the undo job (static; start-up installs it).
IUndoJobWindows* UndoJob_Windows();

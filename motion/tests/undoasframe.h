// An Undo or Redo as the frame runs it for the Event Pan/Crop window's tests:
// the command (the window lets go of its event while the steps run), then
// what the frame's refresh after the job posts it: taking the event up again.
#pragma once

#include "motion/pancropwindow/pancropwindow.h"
#include "persistence/undocommands.h"

inline HRESULT UndoAsTheFrame(QZPROJECT* project, UINT command) {
  const HRESULT hr = Undo_OnCommand(project, command, 1);
  if (EventPanCropWindow* w = EventPanCrop_GetWindow()) EventPanCropWnd_Reattach(w);
  return hr;
}

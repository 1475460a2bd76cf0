// The colours the motion windows draw with, read from the colour scheme's
// live set each time they paint: the Event Pan/Crop workspace's entries and
// the 3-D model view's. An entry that refers to a UI colour slot is resolved
// through the UI colour table, so both follow the scheme being switched on
// or off and a skins file that names them.
#pragma once

#include <windows.h>

struct PanCropWorkspaceColours {
  COLORREF background, frameLine, gridDot, pictureBorder;
  COLORREF noPictureForeground, noPictureBackground;
  // The handle pair (first and contrast) and the highlight pair of hovered handles.
  COLORREF handleA, handleB, highA, highB;
};
PanCropWorkspaceColours MotionColours_PanCropWorkspace();

struct ModelViewColours {
  COLORREF background, frame, line, highlight;
};
ModelViewColours MotionColours_ModelView();

// Pixel aspect of stereoscopic layouts that pack two views into one frame.
#pragma once

#include <windows.h>

// Halves the aspect for layout 3 (side by side), doubles it for 5 (over-under)
// and returns 1; other layouts leave it and return 0.
int StereoLayout_AdjustPixelAspect(int layout, double* aspect);

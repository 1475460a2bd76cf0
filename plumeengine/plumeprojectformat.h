// The project format an OpenFX instance knows from the moment it is created:
// project size and extent, pixel aspect and frame rate of the current
// project's active video context, or, with no project open, those a new
// project starts with. A render sets the rendered frame's format again
// before each frame.
#pragma once

#include <windows.h>

struct QZPROJECT;
class CPlumePlugIn;

struct PlumeProjectFormat {
  int width = 0;
  int height = 0;
  double pixel_aspect = 1.0;
  double frame_rate = 0.0;
};

// The format of the project's active video context; of the current project when null.
PlumeProjectFormat PlumeProjectFormat_Of(QZPROJECT* project);
// Writes the format into the instance's effect properties.
void PlumeProjectFormat_Apply(CPlumePlugIn* instance, const PlumeProjectFormat& format);

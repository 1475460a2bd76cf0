// The motion windows and a project that goes: before another project
// replaces the one they show, the Track Motion window lets go of its track
// and shows the track of the same id in the next project (or closes), and
// the Event Pan/Crop window on one of its events closes.
#pragma once

struct QZPROJECT;

void MotionWindows_ProjectGoes(const QZPROJECT* project);

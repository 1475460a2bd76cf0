// The program-wide gang generation: bumped whenever a track's flag word
// changes, so that group gestures take new references.
#pragma once

#include <windows.h>

LONG Automation_GetGangGeneration();
void Automation_BumpGangGeneration();

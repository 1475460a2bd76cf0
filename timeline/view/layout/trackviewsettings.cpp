/*
 * Defines the program-wide settings and shared values with their starting values.
 */
#include "timeline/view/layout/trackviewsettings.h"

TrackViewSettings g_trackViewSettings;
int64_t TrackView_LastScrubPosition = 0;
bool TrackView_PaintGuard = false;

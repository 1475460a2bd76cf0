/*
 * Takes the host pointer and leaves it untouched, null included.
 */
#include "timeline/keyframehostlife.h"

void KeyframeHosts_Destroy(TrackKeyframeHost*) {}

#include "timeline/keyframehostservices.h"

int KeyframeHost_GetRowCount(const TrackKeyframeHost* host) { return host ? 3 : 0; }

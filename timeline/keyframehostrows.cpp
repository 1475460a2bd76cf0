#include "timeline/keyframehostrows.h"

namespace {
KeyframeHostRowsLookup g_lookup;
}  // namespace

void KeyframeHost_SetRowsLookup(KeyframeHostRowsLookup lookup) { g_lookup = lookup; }

IKeyframeRowSet* KeyframeHosts_GetRows(TrackKeyframeHost* host) { return host && g_lookup ? g_lookup(host) : nullptr; }

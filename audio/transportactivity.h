// Whether the transport is doing anything: playing, recording, scrubbing,
// the MIDI engine recording, or listening to an external sync master.
#pragma once

#include <windows.h>

#include <cstdint>

#include "audio/transportclient.h"

enum : uint32_t {
  kTransportActivityBits = 0x3F,        // play, record, preview, scrub and the like
  kTransportExternalSyncBits = 0x70000, // the transport follows an external sync master
};

// True when any transport activity bit is set or the MIDI engine records.
BOOL TransportState_IsAnyActive();
// True while the transport is set to follow external sync.
BOOL TransportState_IsFollowingExternalSync();

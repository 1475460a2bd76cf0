// The mixer window's strip contexts: whether the window exists, and the
// context it hangs on a channel.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "model/mixer/buscontext.h"

// Whether the mixer window exists; it is set as the window opens and closes.
void MixerWindow_SetOpen(BOOL open);
BOOL MixerWindow_IsOpen();
// A mixer-strip context for the channel (built from the stream when given);
// null when the mixer window does not exist or memory runs out.
SProjBusContext* MixerWindow_CreateStripContext(QZPROJECT* project, IStream* stream, MixerChannel* channel,
                                                int32_t flag);

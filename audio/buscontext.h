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
// What makes the open mixer window's strip contexts, installed at start-up
// (null takes it back).
class IMixerStripMaker {
 public:
  // Whether a window is there to make the strips; without one the context is
  // the plain one, as without a maker.
  virtual bool HasWindow() = 0;
  // A context for the channel attached to the project, loaded from the stream
  // when given; null on failure.
  virtual SProjBusContext* MakeStrip(QZPROJECT* project, IStream* stream, MixerChannel* channel) = 0;

 protected:
  ~IMixerStripMaker() = default;
};
IMixerStripMaker* MixerWindow_InstallStripMaker(IMixerStripMaker* maker);
// A mixer-strip context for the channel (built from the stream when given);
// null when the mixer window does not exist or memory runs out. Without a
// maker the context is a plain one that counts what it is told.
SProjBusContext* MixerWindow_CreateStripContext(QZPROJECT* project, IStream* stream, MixerChannel* channel,
                                                int32_t flag);

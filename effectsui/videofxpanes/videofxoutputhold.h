// The preview outputs held while a pane changes a chain, so that no frame is
// rendered from a chain half changed. Holds nest; each hold is matched by a
// release. GUI thread only.
#pragma once

#include <windows.h>

// TRUE holds both preview outputs, FALSE releases one hold.
void VideoFxPanes_HoldOutputs(BOOL hold);
// What holds and releases them in place of the preview while installed
// (tests watch the holds through one of their own); null puts the
// preview's back. Returns the one it replaces.
struct IVideoFxOutputHold {
  virtual void Hold(BOOL hold) = 0;

 protected:
  ~IVideoFxOutputHold() = default;
};
IVideoFxOutputHold* VideoFxPanes_InstallOutputHold(IVideoFxOutputHold* hold);

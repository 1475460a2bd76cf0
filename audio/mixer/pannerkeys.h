// The surround panner's key bindings: a context of the key map (section
// "SurroundPanner" of the key map file) whose actions the panner performs on
// key-down when its pan control does not take the key itself.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/keymap/keycontexts.h"

enum PannerKeyAction : int {
  kPannerKeyNone = 0,
  kPannerKeyPreviousTarget = 1,
  kPannerKeyNextTarget = 2,
  kPannerKeyCentre = 3,      // the keys go to the centre level while the key is held
  kPannerKeySmoothness = 4,  // the keys go to the smoothness while the key is held
  kPannerKeyLeave = 5,       // docked: back to the timeline; floating: close
  kPannerKeyNextPanType = 6,
  kPannerKeyNextMoveMode = 7,
  kPannerKeyLfeOnly = 8,
  kPannerKeyPreviousPoint = 9,
  kPannerKeyNextPoint = 10,
  kPannerKeyLast = kPannerKeyNextPoint,
};

// The context's descriptor, registered with the key map at start-up.
const KeyContextDesc* PannerKeys_Context();
// The context's live bindings, null while the key map is not loaded.
const tQZLIST* PannerKeys_List();
// The action a key-down is bound to in the context; kPannerKeyNone when the
// key map is not loaded, the key is unbound or it begins a two-key chord
// (which then waits for its second key in `window`).
int PannerKeys_Translate(UINT key, LPARAM keyData, HWND window);

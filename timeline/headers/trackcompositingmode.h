// The compositing mode of a video track as its header offers it: the mode
// menu (the built-in modes, then every compositor plug-in the kernel's
// overlay list holds), the mode's name, and changing the mode of the track
// or of the composite of its children, asking first where switching into or
// out of 3-D source alpha drops keyframe data.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct QZTRACK;
struct TrackViewContext;

// Commands of the compositing mode menu.
enum : UINT {
  kCmdCompositeAdd = CMD_TRACK_COMPOSITE_ADD,
  kCmdCompositeSubtract = CMD_TRACK_COMPOSITE_SUBTRACT,
  kCmdCompositeMultiply = CMD_TRACK_COMPOSITE_MULTIPLY,
  kCmdCompositeSourceAlpha = CMD_TRACK_COMPOSITE_SOURCE_ALPHA,
  kCmdComposite3dSourceAlpha = CMD_TRACK_COMPOSITE_3D_SOURCE_ALPHA,
  kCmdCompositorFirst = CMD_TRACK_COMPOSITOR_FIRST,  // + the compositor's index in the overlay list
  kCmdCompositorLast = CMD_TRACK_COMPOSITOR_LAST,
  kCmdCompositeCustom = CMD_TRACK_COMPOSITE_CUSTOM,
};

// The confirmation dialog's "do not show again" box.
constexpr int kIdConfirmDontAsk = 1386;


// The mode of a menu command (filling the compositor's id for plug-ins, zero
// otherwise); QZCOMPMODE_NONE for a command of no mode.
int32_t Compositing_CommandToMode(UINT command, GUID* compositor);
// The menu command of a mode, 0 for none.
UINT Compositing_ModeToCommand(int32_t mode, const GUID& compositor);
// The mode menu with a radio mark on the current mode; null when it cannot be made.
HMENU CompositingMode_CreateMenu(int32_t mode, const GUID& compositor);
// The mode's menu text, or the compositor plug-in's name for a plug-in mode;
// FALSE (empty text) when the mode is unknown.
BOOL CompositingMode_GetName(wchar_t* text, int size, int32_t mode, const GUID& compositor);
// Asks before switching the track into (`into3d`) or out of 3-D source alpha
// when keyframe data would be lost; TRUE to go on.
BOOL CompositingMode_Confirm(HWND owner, const QZTRACK* track, BOOL into3d);
// Sets the track's own mode (`parent` FALSE) or the mode of its children's
// composite (`parent` TRUE, only on a compositing parent) in one undo step:
// S_OK when changed, S_FALSE when nothing changed (the same mode, a refusal,
// or a mode the track cannot take). With `selectedToo` a selected track's
// mode goes to every selected video track in the same step.
HRESULT Track_SetCompositingMode(TrackViewContext* ctx, QZTRACK* track, BOOL parent, int32_t mode,
                                 const GUID& compositor, HWND owner, BOOL selectedToo = FALSE);
// Opens the mode menu under the header's compositing button (the parent's
// with `parent`) and sets the chosen mode.
LRESULT TrackHeader_ShowCompositingMenu(TrackViewContext* ctx, QZTRACK* track, BOOL parent);

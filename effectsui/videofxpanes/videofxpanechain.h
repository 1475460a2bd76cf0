// A pane's chain changed as a whole: the plug-in chooser round trip and
// plug-ins dropped on the pane (inserted where the control's drop hit test
// says, replacing the one instance of single-plug-in owners), each one undo
// step. Which plug-in classes an owner kind takes.
#pragma once

#include <windows.h>

#include <cstdint>

struct PlugInDrag;
struct VideoFxUIPane;

// Phases and answers of a drop.
enum : int { kVfxDropOver = 0, kVfxDropLeave = 1, kVfxDropDrop = 3 };
constexpr LRESULT kVfxDropCursorAccept = 16;
constexpr LRESULT kVfxDropCursorRefuse = 32648;  // not a command: IDC_NO

BOOL VideoFxUIPane_AcceptsClass(int32_t ownerKind, int32_t plugInClass);
// 1 an acceptable plug-in, 2 an FX package of the kind the owner takes, 0
// nothing the pane takes.
int VideoFxUIPane_ClassifyDrop(VideoFxUIPane* pane, const PlugInDrag& drag);
// The FX package kind (chain type) an owner kind takes: generators for
// generated media, transitions for transition slots, video filters for the
// effect chains; 0 none.
int32_t VideoFxUIPane_PackageKindFor(int32_t ownerKind);
// The drop handler: over → the cursor (16 plug-ins, 0 packages, the no-entry cursor for
// anything else); leave → 0; drop → 1.
LRESULT VideoFxUIPane_OnDrop(VideoFxUIPane* pane, const PlugInDrag& drag, int x, int y, int phase);
// Runs the plug-in chooser over the chain and rebuilds it from the result;
// TRUE when it was confirmed. The caller brackets it in an undo step.
BOOL VideoFxUIPane_RunChooser(VideoFxUIPane* pane);

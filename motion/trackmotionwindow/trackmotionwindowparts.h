// What the Track Motion window's parts (its property pane, presets and
// menus) share of the window: the set it shows, the undo step around an
// edit and the refresh after one.
#pragma once

#include <windows.h>

#include "kernel/maths/qzeditbox.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"

struct QZPROJECT;

namespace tmwindow {

QZPROJECT* ProjectOf(const TrackMotionWindow* w);
// The set, read from the track (an undo step may have replaced it); null without one.
TrackMotionData* Resolve(TrackMotionWindow* w);
// The project frame: width, height (pixels) and pixel aspect.
void FrameSize(const TrackMotionWindow* w, double* width, double* height, double* pixelAspect);
// Opens the window's undo step (op code) and records the track; false when
// none could be opened (no set, or one is open already).
bool BeginStep(TrackMotionWindow* w, int op = kTmUndoOp);
// Records the track again inside the open step.
void RecordAgain(TrackMotionWindow* w);
// Closes the open step: committed (marked modified, the revision counted) or rolled back.
void EndStep(TrackMotionWindow* w, bool commit);
// Stores a box at the cursor in the current row (shadow and glow relative
// to the Position box), under the project's modify lock.
void StoreBox(TrackMotionWindow* w, const tBOUNDINGEDITBOX& box);
// After a store: the views get the new box, the pane and strip re-read, the refresh bits.
void AfterStore(TrackMotionWindow* w);
// The keyframe the pane's Keyframe group edits: at or before the cursor, else the first after it.
int KeyframeIndex(TrackMotionWindow* w);
// The row's box at the cursor without merge.
void RowBox(TrackMotionWindow* w, tBOUNDINGEDITBOX* box);
// Hands the window's grid and snap angle to every view.
void ApplySnap(TrackMotionWindow* w);
// The menu chooser (tests) or TrackPopupMenu.
int ChooseFromMenu(TrackMotionWindow* w, HMENU menu, POINT screen);
// The refresh bits of a stored change.
void SetRefreshBits();

// The preset bar (trackmotionpresetbar.cpp): the combo box refilled for the
// set's row; an item chosen (0 the row's default keyframe) stored at the
// cursor as one undo step; the box text saved as a preset; the chosen preset
// deleted.
void FillPresets(TrackMotionWindow* w);
HRESULT SelectPreset(TrackMotionWindow* w, int item);
HRESULT SavePreset(TrackMotionWindow* w);
HRESULT DeletePreset(TrackMotionWindow* w);

}  // namespace tmwindow

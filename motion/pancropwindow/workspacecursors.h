// The cursors of the Event Pan/Crop workspace drawn by the program: the mask
// row's pens, whose tip is the hot spot, with a mark beside them saying what
// a click does, and the zoom tool's magnifiers (the hot spot in the lens).
// Made the first time a window asks and freed with it.
#pragma once

#include <windows.h>

enum WorkspacePenCursor : int {
  kPenCursorPlain = 0,     // select or move
  kPenCursorTangent,       // pull out or hide tangents, move a handle split
  kPenCursorAdd,           // start or extend a path
  kPenCursorAddOnSegment,  // insert an anchor into a segment
  kPenCursorClose,         // close the path
  kPenCursorDelete,        // the anchor deletion tool
  kZoomCursorIn,           // the zoom tool
  kZoomCursorOut,          // the zoom tool with the right button held
  kPenCursorCount
};

struct WorkspacePenCursors {
  HCURSOR cursors[kPenCursorCount] = {};
};

// The cursor of the kind (made on first use); null when it cannot be made.
HCURSOR WorkspaceCursors_Get(WorkspacePenCursors* set, int kind);
void WorkspaceCursors_Free(WorkspacePenCursors* set);

// The cursor's picture as text, one row a line: '#' black, '.' white, ' '
// the screen showing through; for the tests and for checking the drawing.
bool WorkspaceCursors_Picture(int kind, char rows[32][33]);

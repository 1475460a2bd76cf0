// The envelope context menu: a right click on an envelope's point or line
// offers the point commands (curves, values, delete, add, select, reset,
// flip, thin); the chosen command runs as one undo step of the list's owner.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"

// Which menu shows for a click: the point menu, the line menu, or none.
enum EnvelopeMenuKind : int {
  kEnvelopeMenuNone = 0,
  kEnvelopeMenuLine = 1,
  kEnvelopeMenuPoint = 2,
};

// Names the point menu's value items after the envelope's range labels,
// drops the minimum or maximum item when the default equals it and makes
// the default item the menu's default.
void EnvelopeMenu_SetPointItems(const Envelope* envelope, HMENU menu);
// The menu for a right click at (x, y) (list coordinates) on the hot
// envelope, and the point it acts on; the caller destroys the menu. Null
// when the click is on neither a point nor the line.
HMENU EnvelopeList_BuildContextMenu(EnvelopeList* list, int x, int y, EnvelopeMenuKind* kind, int32_t* target);
// Shows the menu at the click and runs the choice. 1 when a menu was shown.
int EnvelopeList_ShowContextMenu(EnvelopeList* list, WPARAM keyFlags, int x, int y);

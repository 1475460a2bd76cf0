// The look of an item of the media pool's thumbnail list: its label painted
// through the skin's list-item controls in the state the item is in
// (focused, selected, under the mouse, the list focused), the text in the
// state's colour and the dotted focus frame of a focused item in a focused list.
#pragma once

#include <windows.h>

// The item's state number: 1 focused item, 2 selected, 4 under the mouse, 8 the list has the focus.
int PoolItem_State(HWND list, int index);
// Paints the label's state and text; false when no skin manager runs (the list view paints it then).
bool PoolItem_PaintLabel(HWND list, HDC dc, int index);
// Paints the label's overlay (the focus frame) over the label and the thumbnail, as the list view
// draws its focus frame after its items.
void PoolItem_PaintOverlay(HWND list, HDC dc, int index);

// The missing-file search's look-in box: an owner-drawn combo box whose
// first item names every fixed drive ("Local Hard Drives (C:,D:)") and
// whose other items are the drives by their shell names, each drawn with
// its small system icon. The user may also type drives into its edit field.
#pragma once

#include <windows.h>

// Fills the box and selects its first item.
void LookInBox_Fill(HWND combo, const wchar_t* allFixedDrivesText);
// WM_MEASUREITEM and WM_DRAWITEM for the box; false for another control's.
bool LookInBox_Measure(MEASUREITEMSTRUCT* item, int comboId);
bool LookInBox_Draw(const DRAWITEMSTRUCT* item, int comboId);

// The height of an item of the box's list, in pixels.
constexpr int kLookInItemHeight = 16;

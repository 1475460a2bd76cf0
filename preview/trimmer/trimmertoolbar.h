// The trimmer's toolbar: thirteen buttons, of which the pane shows the ones
// the user left there (the history buttons and the external-monitor button
// until the user changes them). The others (save markers, open in the audio
// editor, create subclip, select parent media, show video monitor, show
// video frames and the two snapshots) are added, and any button removed or
// moved, in the toolbar's customise dialog (a double click on the toolbar, or
// Shift and a drag of a button). The layout is kept in the settings store as
// the commands in toolbar order (0 a separator) and read when the toolbar is
// made again.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "kernel/base/qzmetric.h"

struct TrimmerPane;

// The settings-store metric of the layout (binary, 4 bytes a button).
constexpr int kTrimmerToolbarMetric = 3940;
constexpr int kTrimmerToolbarButtons = 13;
// The most entries a stored layout may hold (the buttons and a separator between each two).
constexpr size_t kTrimmerToolbarMaxEntries = 2 * kTrimmerToolbarButtons;

// The commands of the default layout, in order (0 a separator).
std::vector<UINT> TrimmerToolbar_DefaultLayout();
// A stored layout read back: the commands of the table in the stored order,
// each once, separators never first, last or doubled. Empty when the data is
// not a layout (wrong size, an unknown command, a button twice, no button).
std::vector<UINT> TrimmerToolbar_ParseLayout(const void* data, DWORD size);
// The layout the toolbar shows now.
std::vector<UINT> TrimmerToolbar_Layout(HWND toolbar);

// Where the layout is kept; null (the default) is the program's settings key.
void TrimmerToolbar_SetSettings(HQZMETRIC settings);

// Makes the toolbar of the pane with the stored layout; null on failure.
HWND TrimmerToolbar_Create(HWND pane);
// Enables and checks the shown buttons as the pane's state asks.
void TrimmerToolbar_UpdateStates(TrimmerPane* pane);
// The toolbar's and its tooltips' notifications; true when taken (*result the answer).
bool TrimmerToolbar_OnNotify(TrimmerPane* pane, const NMHDR* header, LRESULT* result);

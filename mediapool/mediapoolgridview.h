// The details grid's view submenu of the media menu: one item for each of
// the grid's 31 columns (checked while the column shows; choosing it hides a
// shown column or adds a hidden one at the end), grid lines and the columns
// sized to their contents. What the user leaves is kept with the pool's
// settings when the window closes (mediapool/mediapoolsettings.h).
#pragma once

#include <windows.h>

struct MediaPoolWindow;

// The commands of the submenu (numbers of the pool's own menu).
constexpr UINT kPoolCmdGridLines = 32758;
constexpr UINT kPoolCmdAutoSizeColumns = 32749;

// The command of the column id (0 for an unknown id), and the column id of a
// column command (-1 for any other command).
UINT MediaPoolGrid_ColumnCommand(int column);
int MediaPoolGrid_CommandColumn(UINT command);

bool MediaPoolGrid_IsColumnShown(const MediaPoolWindow* pool, int column);
int MediaPoolGrid_ShownColumnCount(const MediaPoolWindow* pool);
// Shows a hidden column after the shown ones, at the width it had when it
// was hidden (its first width before that). False when it already shows.
bool MediaPoolGrid_AddColumn(MediaPoolWindow* pool, int column);
// Hides a shown column, keeping its width; the last shown column stays. A
// hidden sort column hands the sort to the first column left (upwards).
bool MediaPoolGrid_RemoveColumn(MediaPoolWindow* pool, int column);
// Each shown column as wide as its header and the texts of its rows (from
// the first row on, until a row would not fit), at most the grid's width.
void MediaPoolGrid_AutoSizeColumns(MediaPoolWindow* pool);
void MediaPoolGrid_SetGridLines(MediaPoolWindow* pool, bool on);

// The submenu for the pool's grid (the caller destroys it with its menu).
HMENU MediaPoolGrid_BuildViewMenu(const MediaPoolWindow* pool);
// Runs a command of the submenu; false for any other command.
bool MediaPoolGrid_RunViewCommand(MediaPoolWindow* pool, UINT command);

// The project's folders in its files: the folder summary (one text item per
// folder slot under its four-character code, and "pmng" with the
// managed-folders flag), and the two folder accessor tables.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzsummary.h"
#include "model/core/folderpaths.h"

struct QZPROJECT;

// The table that keeps most folders program-wide, and the one that derives
// them from the project file's folder and the per-kind subfolder names.
const QZFOLDERTABLE* ProjectFolders_GetAccessors();
const QZFOLDERTABLE* ProjectFolders_GetAccessorsV2();

// A new summary of the project's folder slots (empty slots give no item) and
// the managed-folders flag; the caller destroys it.
HRESULT ProjectFolders_BuildFolderSummary(QZPROJECT* project, HQZSUMMARY* summary);
// Resets the subfolder names to their kinds' defaults, then sets every slot
// from its item (emptied when absent, cut to 260 characters) and the flag
// from "pmng"; the first failing reset's result.
HRESULT ProjectFolders_ApplyFolderSummary(QZPROJECT* project, HQZSUMMARY summary);

// Moves settings between the project-properties working copy and its targets:
// an open project, the settings record of a new project and the program's
// defaults for new projects; the summary page's controls; the display text of
// a video format preset.
#pragma once

#include <windows.h>
#include <prsht.h>

#include "model/core/projectpropswork.h"

// Resource strings.
enum : UINT {
  IDS_PROJECT_PROPERTIES = 16045,
  IDS_NEW_PROJECT = 16047,
  IDS_VIDEO_PRESET_NAME = 17157,
};

// Summary page controls.
enum : int {
  IDC_SUMMARY_TITLE = 1322,
  IDC_SUMMARY_ARTIST = 1324,
  IDC_SUMMARY_ENGINEER = 1325,
  IDC_SUMMARY_COPYRIGHT = 1327,
  IDC_SUMMARY_COMMENTS = 1329,
};

// Fills the working copy from the project it points to; 1, or E_POINTER
// without copy or project, or the failure of a copy (the working copy keeps
// what it had).
HRESULT ProjectProperties_FillFromProject(ProjectPropertiesWorkingCopy* work);
// Fills the working copy from its new-project record and marks the record as
// being edited; 1, or E_POINTER.
HRESULT ProjectProperties_FillFromDefaults(ProjectPropertiesWorkingCopy* work);
// Applies the first dirty page to the new-project record: 1 when a page was
// applied, 0 when none was (or its values were unchanged), E_POINTER.
HRESULT ProjectProperties_ApplyToDefaults(ProjectPropertiesWorkingCopy* work);
// Stores the working copy's values as the defaults new projects are created with; 1, or E_POINTER.
HRESULT ProjectProperties_SaveAsDefaults(const ProjectPropertiesWorkingCopy* work);
// Frees what the working copy owns (its summary).
void ProjectProperties_FreeWorkingCopy(ProjectPropertiesWorkingCopy* work);

// A page's dialog opens: the working copy (the page's parameter) becomes the
// window's user data, the dialog font is set and, the first time, the sheet is
// centred on its owner. Returns the working copy, null for bad arguments.
ProjectPropertiesWorkingCopy* ProjectProperties_InitPage(const PROPSHEETPAGEW* page, HWND window);

// Summary page: an item's text into a control (empty for a missing item) with
// its text limit, the five controls from a summary, and back.
HRESULT SummaryPage_SetField(HQZSUMMARY summary, DWORD item, HWND window, int control);
HRESULT SummaryPage_Fill(HWND window, HQZSUMMARY summary);
HRESULT SummaryPage_Read(HWND window, HQZSUMMARY summary);

// "<name> (<width>x<height>, <rate> fps)" into the destination, cut to fit;
// the number of characters written (0 for no room or no preset).
int VideoPreset_FormatName(wchar_t* destination, int capacity, const QZVIDEOPRESET* preset);

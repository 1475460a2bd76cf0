// The pages of the project-properties sheet over the model's working copy
// (model/edit/projectproperties.h): a page's opening and the summary page's
// controls.
#pragma once

#include <windows.h>
#include <prsht.h>

#include "kernel/fileio/qzsummary.h"
#include "model/edit/projectpropswork.h"

// Summary page controls.
enum : int {
  IDC_SUMMARY_TITLE = 1322,
  IDC_SUMMARY_ARTIST = 1324,
  IDC_SUMMARY_ENGINEER = 1325,
  IDC_SUMMARY_COPYRIGHT = 1327,
  IDC_SUMMARY_COMMENTS = 1329,
};

// A page's dialog opens: the working copy (the page's parameter) becomes the
// window's user data, the dialog font is set and, the first time, the sheet is
// centred on its owner. Returns the working copy, null for bad arguments.
ProjectPropertiesWorkingCopy* ProjectProperties_InitPage(const PROPSHEETPAGEW* page, HWND window);

// Summary page: an item's text into a control (empty for a missing item) with
// its text limit, the five controls from a summary, and back.
HRESULT SummaryPage_SetField(HQZSUMMARY summary, DWORD item, HWND window, int control);
HRESULT SummaryPage_Fill(HWND window, HQZSUMMARY summary);
HRESULT SummaryPage_Read(HWND window, HQZSUMMARY summary);

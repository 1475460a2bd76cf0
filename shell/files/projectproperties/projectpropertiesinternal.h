// The Internal page of the Project Properties sheet, shown when Shift is
// held as the sheet opens: the project's folder settings as a list of named
// rows (the project file and base folders read-only, subfolder names and the
// folder of every kind editable), a filter that narrows the rows to those
// whose label holds its text, and an edit for the chosen row's value.
#pragma once

#include <windows.h>

#include "model/edit/projectpropswork.h"

enum : UINT { IDD_PROPS_INTERNAL = 203 };
enum : int {
  IDC_INTERNAL_GRID = 2084,
  IDC_INTERNAL_FILTER = 2085,
  IDC_INTERNAL_VALUE = 2086,
};

// The rows the page offers, separators included (an empty label).
int InternalPage_RowCount();
const wchar_t* InternalPage_RowLabel(int row);
bool InternalPage_RowIsEditable(int row);
// The row's text in the working copy (260 characters).
wchar_t* InternalPage_RowField(ProjectPropertiesWorkingCopy* work, int row);

// The rows shown for a filter: every row for an empty filter, else those
// whose label holds the text (case-insensitive) with a separator between
// groups, never first and never two in a row. Returns the count written.
int InternalPage_FilterRows(const wchar_t* filter, int* rows, int capacity);

// The page's parts the sheet calls: filling the controls, a command (true
// when the working copy changed) and a list notification (true when it was
// the page's), and taking the value being typed into the working copy.
void InternalPage_Init(HWND page, ProjectPropertiesWorkingCopy* work);
bool InternalPage_Command(HWND page, ProjectPropertiesWorkingCopy* work, int id, int code);
bool InternalPage_Notify(HWND page, ProjectPropertiesWorkingCopy* work, const NMHDR* header);
void InternalPage_Commit(HWND page, ProjectPropertiesWorkingCopy* work);

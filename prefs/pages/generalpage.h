// The General page: a check list of 32 program-wide switches, the recent
// files menu and the temporary files folder.
#pragma once

#include <windows.h>

#include <cstdint>

INT_PTR CALLBACK GeneralPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// One row of the check list: its label and the boolean it shows.
struct GeneralCheckRow {
  UINT label;       // resource string
  uint32_t offset;  // the int32 field in AppPrefs
  int32_t metricId;
};
const GeneralCheckRow* GeneralPage_Rows(int* count);

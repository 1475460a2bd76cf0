// The CD Settings page of the Preferences sheet: the drive library's options,
// the strict Red Book verification of disc-at-once burns, the switch that
// picks the DVD and Blu-ray burn dialogs, and path completion in the CD
// dialogs. Its all-defaults button also forgets the remembered recorder and
// its write speed.
#pragma once

#include <windows.h>

INT_PTR CALLBACK CdSettingsPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

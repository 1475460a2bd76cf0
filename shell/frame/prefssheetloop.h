// The program's modal loop running the Preferences sheet: the frame and its
// windows disabled, the sheet's dialog keys taken, the loop ended once OK or
// Cancel left the sheet without a page.
#pragma once

class IPrefsSheetLoop;

IPrefsSheetLoop* PrefsSheetLoop_Service();

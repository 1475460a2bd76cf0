// The MIDI sync around the Preferences sheet: the time code and clock
// generators and the following of an external master are switched off while
// the sheet is open (its pages may give them other ports and settings), and
// each that was on is switched on again once the sheet closed, when it still can be.
#pragma once

struct SheetSyncStates {
  bool timeCodeOut = false;
  bool clockOut = false;
  bool externalSync = false;
};

// Records what runs and switches it off.
SheetSyncStates SheetSync_Suspend();
// Switches on again, clock first, then time code, then the external master,
// each only when it may be switched on now.
void SheetSync_Resume(const SheetSyncStates& states);

// The progress meter dialog: a small modeless window over an owner with a
// label, a meter and a Cancel button, for work that reports how far it got
// (a plug-in's long task). The caller sets the meter as the work goes and
// asks whether the user pressed Cancel; the dialog only records the press.
// While it is up the thread's other windows take no input, as a modal
// dialog's owner takes none (the work runs under them).
// The label is the caller's; the button reads "Cancel".
#pragma once

#include <windows.h>

struct ProgressMeterDialog;

// Opens the dialog over the owner (centred on it; null: the desktop) with
// the label and a meter of 0 to `range`; null when it cannot be made.
ProgressMeterDialog* ProgressMeterDialog_Create(HWND owner, const wchar_t* label, int range);
// Sets the meter (clamped to 0 to its range).
void ProgressMeterDialog_SetPos(ProgressMeterDialog* dialog, int position);
// Whether the user pressed Cancel (its button or the close box).
bool ProgressMeterDialog_Cancelled(const ProgressMeterDialog* dialog);
// Closes the dialog and frees it; a null dialog is nothing to close.
void ProgressMeterDialog_Close(ProgressMeterDialog* dialog);
// Dispatches the pending messages of the dialog and its controls, so that it
// repaints and takes the user's Cancel while its work runs. The thread's other
// messages (a close posted to the frame, a timer's) wait for the program's own
// loop: run here they could free the object whose work is under way.
void ProgressMeterDialog_PumpPendingMessages(const ProgressMeterDialog* dialog);

// The dialog's window class and the ids of its meter and label, for tests.
inline constexpr wchar_t kProgressMeterDialogClass[] = L"Tavro.ProgressMeter";
inline constexpr int kProgressMeterLabelId = 101;
inline constexpr int kProgressMeterBarId = 102;

// The user's cancel while the GUI thread completes a modal job and takes no
// messages of its own: the Cancel button of the status bar's job display and
// Escape still reach the job, and the display keeps up with its progress.
#pragma once

#include <windows.h>

// Takes the input waiting for the GUI thread: a press of the Cancel button
// (its mouse messages are handed to it) or Escape cancels the running job;
// other mouse input is dropped, as the busy overlay takes it, and other keys
// stay queued for after the job. Every job timer interval the progress
// display is refreshed and painted. Whether the running job is cancelled.
BOOL JobCompletion_TakeCancel();

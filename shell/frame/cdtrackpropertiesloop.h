// The program's modal loop running the CD track properties dialog: the
// dialog is the main loop's modeless dialog (its keys pass IsDialogMessage)
// while the loop runs, and the loop ends once OK or Cancel hid it.
#pragma once

struct ICdTrackPropertiesLoop;

ICdTrackPropertiesLoop* CdTrackPropertiesLoop_Service();

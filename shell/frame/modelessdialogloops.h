// The program's modal loop running a modeless dialog of a lower folder (the
// command properties dialog, the CD track properties dialog): the dialog is
// the main loop's modeless dialog (its keys pass IsDialogMessage) while the
// loop runs, the program's idle work goes on, and the loop ends once OK or
// Cancel hid it.
#pragma once

struct ICommandPropertiesLoop;
struct ICdTrackPropertiesLoop;

ICommandPropertiesLoop* CommandPropertiesLoop_Service();
ICdTrackPropertiesLoop* CdTrackPropertiesLoop_Service();

// The program's modal loop running the command properties dialog: the dialog
// is the main loop's modeless dialog (its keys pass IsDialogMessage) while the
// loop runs, the program's idle work goes on, and the loop ends once OK or
// Cancel hid it.
#pragma once

struct ICommandPropertiesLoop;

ICommandPropertiesLoop* CommandPropertiesLoop_Service();

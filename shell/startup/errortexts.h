// Texts for the program's own failure codes, so that an error box says what
// went wrong (the codec is missing) in place of the bare number: registered
// with the kernel's error handler at start-up and taken back at the end.
#pragma once

#include "kernel/text/qzerrortext.h"

// The table the install registers, and its number of rows.
const QZERRORTABLEENTRY* ProgramErrorTexts_Table(int* count);
void ProgramErrorTexts_Install();
void ProgramErrorTexts_Uninstall();

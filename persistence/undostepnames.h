// The step-name table: every undo operation code (0 to 1,192) names the
// resource string that becomes the step's text in the undo file's step
// header, the edit menu's Undo and Redo items, the history list and the job
// title. Ranges of codes share one string whose text takes a channel number
// ("$d"), a bus letter ("%c") or the edit's text ("%s"); the step text is
// formatted from it when the step opens.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/text/qzlang.h"

constexpr int kUndoOpCodeCount = 1193;
// The string id of operation code 0 and of codes outside the table: no name.
constexpr UINT kUndoNoStepName = 0;

// The resource string id of an operation code; kUndoNoStepName for code 0 and
// for codes outside 0..1,192.
UINT UndoStepName_StringId(int opCode);
// The string's text in the language (null: the current one), unformatted;
// "" for a code without a name.
const wchar_t* UndoStepName_Text(HQZLANG language, int opCode);

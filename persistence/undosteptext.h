// The display text of an undo step from its operation code and the edit's
// own text: channel families take their channel number or bus letter, "%s"
// rows the edit's text (optionally a path compacted to fit).
#pragma once

#include <windows.h>

// Writes at most size - 1 characters and a terminator.
void UndoStepText_Build(int opCode, const wchar_t* text, BOOL compact, wchar_t* out, int size);
